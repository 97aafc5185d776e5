// Exported machines checked by simulation: for every KISS2 row of several LGSynth91
// machines and random input vectors in the row's cube, the PLA and the BLIF model must
// give the flip-flop inputs and the outputs the row asks for, and the BLIF must hold the
// state where the machine gives no next state. Then berkeley-abc, a reader nobody here
// wrote, reads every export and proves the codings of a machine equivalent.
#include "Export.h"
#include "CliTestSupport.h"
#include "CodedMachine.h"
#include "HardwareChecks.h"
#include "Kiss2.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <bitset>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>

namespace tcoder::cli::test {
namespace {

// A name and its number, appended in place: GCC 12 at -O3 takes "s" + std::to_string(n) for
// overlapping copies.
std::string Numbered(const char* name, std::size_t number) {
    std::string s = name;
    s += std::to_string(number);
    return s;
}

// Splits at any run of white space, so leading, trailing and repeated blanks make no empty words.
std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> w;
    for (std::string s; in >> s;)
        w.push_back(s);
    return w;
}

// Cuts each line at '#' and drops what is then empty, so a caller may read w[0] without a check. A
// line without '#' is kept whole, since substr accepts npos as a length. For example ".i 2 #
// inputs" gives the words ".i" and "2".
std::vector<std::vector<std::string>> Lines(const std::string& text) {
    std::vector<std::vector<std::string>> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (auto w = Words(line.substr(0, line.find('#'))); !w.empty())
            lines.push_back(w);
    return lines;
}

// A PLA of type fr: a point is in an output's on-set when a cube with 1 there covers it,
// in its off-set when one with 0 does.
struct Pla {
    std::size_t inputs = 0, outputs = 0;
    std::string type;
    std::vector<std::pair<std::string, std::string>> cubes;

    // Directives other than the three read here are passed over. A cube line without its output
    // part throws from at(), which fails the test instead of giving a half-read cover.
    explicit Pla(const std::string& text) {
        for (const auto& w : Lines(text)) {
            if (w[0] == ".i")
                inputs = std::stoul(w[1]);
            else if (w[0] == ".o")
                outputs = std::stoul(w[1]);
            else if (w[0] == ".type")
                type = w[1];
            else if (w[0][0] != '.')
                cubes.emplace_back(w.at(0), w.at(1));
        }
    }
    // '1', '0', or '-' for neither; 'x' for both.
    char Value(const std::string& point, std::size_t output) const {
        // Looks at the whole cover and does not stop at the first match, so that two cubes that
        // disagree are noticed. With cubes "1- 1" and "-1 0", point "10" gives '1', "01" gives
        // '0', "11" gives 'x' and "00" gives '-'. An 'x' equals neither value a row can ask for,
        // so a contradiction fails the simulation.
        bool on = false, off = false;
        for (const auto& [in, out] : cubes)
            if (Covers(in, point))
                on = on || out[output] == '1', off = off || out[output] == '0';
        return on && off ? 'x' : on ? '1' : off ? '0' : '-';
    }
};

// A BLIF model of latches and single-output .names tables of on-set rows.
struct Blif {
    std::vector<std::string> inputs, outputs;
    // In ".latch n1 q1 0" the input is n1, the output q1 and the starting value '0'.
    struct Latch {
        std::string input, output;
        char init;
    };
    std::vector<Latch> latches;
    // Holds the input part of each row, in the order of inputs. A table without inputs is a
    // constant: one empty row makes it 1, no rows make it 0.
    struct Table {
        std::vector<std::string> inputs;
        std::vector<std::string> rows;
    };
    std::map<std::string, Table> tables;

    explicit Blif(const std::string& text) {
        // The table that the following rows belong to. It may be kept as a pointer because
        // std::map leaves its elements in place when tables are added.
        Table* open = nullptr;
        for (const auto& w : Lines(text)) {
            if (w[0] == ".inputs" || w[0] == ".outputs") {
                auto& list = w[0] == ".inputs" ? inputs : outputs;
                list.insert(list.end(), w.begin() + 1, w.end());
            } else if (w[0] == ".latch") {
                latches.push_back({w.at(1), w.at(2), w.at(3).at(0)});
            } else if (w[0] == ".names") {
                // The last word is the signal being defined and those between are its inputs:
                // ".names t1 q1 n1" defines n1 from t1 and q1.
                open = &tables[w.back()];
                open->inputs.assign(w.begin() + 1, w.end() - 1);
            } else if (w[0][0] != '.') {
                // Only the on-set rows the tool writes.
                EXPECT_TRUE(open && w.size() == (open->inputs.empty() ? 1u : 2u) &&
                            w.back() == "1");
                // The expectation above does not stop the constructor, so a row that comes before
                // any .names must be kept from using a null pointer.
                if (open)
                    open->rows.push_back(open->inputs.empty() ? "" : w[0]);
            }
        }
        // A constant has no inputs: readers refuse inputs without a cover.
        for (const auto& [name, table] : tables)
            EXPECT_TRUE(table.inputs.empty() || !table.rows.empty()) << ".names for " << name;
    }
    // Signal values from the given inputs and latch outputs.
    std::map<std::string, int> Evaluate(std::map<std::string, int> known) const {
        // Works a signal out on demand from the signals its table reads, so the tables may stand
        // in any order. The recursion ends at the values the caller put in known, which should
        // cover the model's inputs and latch outputs, and it relies on the tables having no loop
        // among themselves. A signal that is neither known nor defined throws from at().
        std::function<int(const std::string&)> value = [&](const std::string& s) -> int {
            if (const auto it = known.find(s); it != known.end())
                return it->second;
            const Table& t = tables.at(s);
            int v = 0;
            for (const std::string& row : t.rows) {
                // Starts as a match so that the empty row of a constant 1 holds with nothing to
                // compare; a table without rows leaves v at 0.
                bool match = true;
                for (std::size_t k = 0; k < t.inputs.size() && match; ++k)
                    match = row[k] == '-' || row[k] - '0' == value(t.inputs[k]);
                v = v || match;
            }
            // Stored so that a signal read by several tables is worked out once. known is the
            // function's own copy, so the caller's map is unchanged.
            return known[s] = v;
        };
        // Asks for every table, including any that no other one reads, so the caller finds each
        // latch input and model output in the result.
        for (const auto& [name, table] : tables)
            value(name);
        return known;
    }
};

struct Subject {
    const char* machine;
    const char* codeSet;
    const char* ff;
    // GoogleTest finds this by argument-dependent lookup and prints the parameter as, say, "lion
    // greedy t" instead of raw bytes.
    friend void PrintTo(const Subject& s, std::ostream* os) {
        *os << s.machine << ' ' << s.codeSet << ' ' << s.ff;
    }
};

// A subject's machine as the tool exports it: the codes, the PLA and the BLIF.
struct Exported {
    std::vector<std::string> codes; // state n's at n - 1
    std::string pla, blif;
};

Exported Export(const Subject& s, const std::string& file) {
    TempFolder dir;
    Exported e;
    std::string listing;
    for (auto [format, text] :
         {std::pair{"codes", &listing}, std::pair{"pla", &e.pla}, std::pair{"blif", &e.blif}}) {
        std::vector<std::string> args{"export", file, "--format", format, "-o", dir.path(format)};
        // Greedy codes leave states of some machines uncoded: --fill gives them codes.
        args.insert(args.end(), {"--codes", s.codeSet, "--fill", "--nodes", "500"});
        if (std::string(format) != "codes")
            args.insert(args.end(), {"--ff", s.ff});
        const ToolRun r = RunTool(args);
        EXPECT_EQ(r.status, ExitCoded) << format << ": " << r.err;
        *text = FileBytes(dir.path(format)).toStdString();
    }
    for (const auto& w : Lines(listing))
        e.codes.push_back(w.at(2));
    return e;
}

// What a row asks of the PLA in present state code present, bit by bit: the flip-flop
// inputs ('-' where the row gives no next state), then the outputs.
std::string Asked(const Kiss2Row& row, const std::string& present,
                  const std::vector<std::string>& codes, bool t) {
    std::string want(present.size(), '-');
    if (row.next != 0) {
        const std::string& next = codes[static_cast<std::size_t>(row.next - 1)];
        for (std::size_t k = 0; k < present.size(); ++k)
            want[k] = t ? (present[k] == next[k] ? '0' : '1') : next[k];
    }
    return want + row.output;
}

// The BLIF at one point of inputs and present state, against what the machine does there.
void ExpectBlifSteps(const Blif& blif, const Kiss2Machine& m, const std::vector<std::string>& codes,
                     const std::string& x, int32_t p) {
    const std::string& present = codes[static_cast<std::size_t>(p - 1)];
    std::map<std::string, int> known;
    for (std::size_t k = 0; k < x.size(); ++k)
        known[blif.inputs.at(k)] = x[k] - '0';
    for (std::size_t k = 0; k < present.size(); ++k)
        known[blif.latches[k].output] = present[k] - '0';
    const auto v = blif.Evaluate(known);
    const auto [next, out] = StepByRows(m, codes, x, p);
    for (std::size_t k = 0; k < present.size(); ++k)
        ASSERT_EQ(v.at(blif.latches[k].input), next[k] - '0') << "BLIF latch " << k;
    for (std::size_t j = 0; j < out.size(); ++j)
        ASSERT_EQ(v.at(blif.outputs.at(j)), out[j] - '0') << "BLIF output " << j;
}

// Points in a cube, its don't-cares set at random, the same ones on every run.
class Points {
public:
    std::string in(std::string cube) {
        for (char& c : cube)
            if (c == '-')
                c = static_cast<char>('0' + rng_() % 2);
        return cube;
    }

private:
    std::mt19937 rng_{12};
};

// The states a row is about: its own, or every state for a present state "*".
std::pair<int32_t, int32_t> PresentStates(const Kiss2Row& row, const Kiss2Machine& m) {
    if (row.present != 0)
        return {row.present, row.present};
    return {1, static_cast<int32_t>(m.names.size())};
}

class Simulation : public testing::TestWithParam<Subject> {};

TEST_P(Simulation, PlaAndBlifDoWhatEveryRowAsks) {
    const Subject& s = GetParam();
    const std::string file = std::string(TCODER_LGSYNTH_DIR) + "/" + s.machine + ".kiss2";
    std::ifstream in(file);
    const Kiss2Machine m = ParseKiss2(in);
    const Exported e = Export(s, file);
    ASSERT_FALSE(HasFailure());
    const std::vector<std::string>& codes = e.codes;
    ASSERT_EQ(codes.size(), m.names.size());
    EXPECT_EQ(std::set<std::string>(codes.begin(), codes.end()).size(), codes.size());
    const std::size_t bits = codes[0].size();

    const Pla pla(e.pla);
    EXPECT_EQ(pla.type, "fr");
    EXPECT_EQ(pla.inputs, static_cast<std::size_t>(m.inputs) + bits);
    EXPECT_EQ(pla.outputs, bits + static_cast<std::size_t>(m.outputs));
    // Only the states' own codes are specified: the rest stay don't-cares.
    const std::set<std::string> used(codes.begin(), codes.end());
    for (const auto& [cube, out] : pla.cubes)
        ASSERT_TRUE(used.count(cube.substr(static_cast<std::size_t>(m.inputs)))) << cube;

    const Blif blif(e.blif);
    ASSERT_EQ(blif.latches.size(), bits);
    for (std::size_t k = 0; k < bits; ++k)
        EXPECT_EQ(blif.latches[k].init, codes[0][k]) << "the latches start in state 1";

    Points points;
    int checked = 0;
    for (const Kiss2Row& row : m.table) {
        const auto [first, last] = PresentStates(row, m);
        for (int32_t p = first; p <= last; ++p) {
            const std::string& present = codes[static_cast<std::size_t>(p - 1)];
            const std::string want = Asked(row, present, codes, std::string(s.ff) == "t");
            for (int round = 0; round < 3; ++round) {
                const std::string x = points.in(row.input);
                SCOPED_TRACE(testing::Message()
                             << "line " << row.line << ", inputs " << x << ", present state " << p);
                for (std::size_t j = 0; j < want.size(); ++j) {
                    if (want[j] != '-') {
                        ASSERT_EQ(pla.Value(x + present, j), want[j]) << "PLA output " << j;
                    }
                }
                ASSERT_NO_FATAL_FAILURE(ExpectBlifSteps(blif, m, codes, x, p));
                ++checked;
            }
        }
    }
    // Inputs anywhere, those no row of the state lists among them.
    for (int32_t p = 1; p <= static_cast<int32_t>(m.names.size()); ++p) {
        for (int round = 0; round < 8; ++round) {
            const std::string x = points.in(std::string(static_cast<std::size_t>(m.inputs), '-'));
            SCOPED_TRACE(testing::Message() << "inputs " << x << ", present state " << p);
            ASSERT_NO_FATAL_FAILURE(ExpectBlifSteps(blif, m, codes, x, p));
        }
    }
    EXPECT_GT(checked, 0);
}

// Rows of present state "*" (kirkman, mark1, opus), next state "*" (kirkman), uncoded
// greedy states (bbsse), many inputs (s1), unlisted inputs (lion), outputs that are never 1
// (mark1).
INSTANTIATE_TEST_SUITE_P(
    Lgsynth91, Simulation,
    testing::Values(Subject{"lion", "greedy", "t"}, Subject{"lion", "binary", "d"},
                    Subject{"dk14", "best", "t"}, Subject{"dk14", "greedy", "d"},
                    Subject{"bbsse", "greedy", "t"}, Subject{"bbsse", "best", "d"},
                    Subject{"kirkman", "greedy", "t"}, Subject{"kirkman", "binary", "d"},
                    Subject{"mark1", "best", "t"}, Subject{"opus", "greedy", "d"},
                    Subject{"s1", "binary", "t"}, Subject{"s1", "greedy", "d"}),
    [](const auto& row) {
        return std::string(row.param.machine) + "_" + row.param.codeSet + "_" + row.param.ff;
    });

TEST(ExportBlif, ConstantsHaveNoInputs) {
    TempFolder dir;
    // Toggles on every input, output 1 always 1, output 2 never.
    const auto flip = dir.put("flip.kiss2", std::string(".i 1\n.o 2\n- a b 1-\n- b a 10\n"));
    const auto out = dir.path("flip.blif");
    for (const auto& [ff, logic] : {
             std::pair{"t", ".latch n1 q1 0\n.names t1\n1\n.names t1 q1 n1\n10 1\n01 1\n"},
             std::pair{"d", ".latch d1 q1 0\n.names x1 q1 d1\n-0 1\n"},
         }) {
        ASSERT_EQ(RunTool({"export", flip, "--codes", "binary", "--ff", ff, "--format", "blif",
                           "-o", out})
                      .status,
                  ExitCoded);
        EXPECT_EQ(FileBytes(out).toStdString(),
                  std::string(".model flip\n.inputs x1\n.outputs y1 y2\n") + logic +
                      ".names y1\n1\n.names y2\n.end\n");
    }
}

bool Meet(const std::string& a, const std::string& b) {
    for (std::size_t k = 0; k < a.size(); ++k)
        if (a[k] != '-' && b[k] != '-' && a[k] != b[k])
            return false;
    return true;
}

// Small machines whose rows overlap, repeat and stand for every state, so that many on-sets
// cover every point or miss it narrowly: at every point of inputs and code (codes no state
// has among them) the BLIF does what the rows say, and a table is a constant exactly where
// its on-set covers every point or none. Checked point by point against the rows.
TEST(ExportBlif, ConstantsWhereTheRowsCoverEveryPointOrNone) {
    std::mt19937 rng(26);
    const auto pick = [&rng](const char* from) { return from[rng() % std::strlen(from)]; };
    int constants = 0, covers = 0;
    for (int round = 0; round < 400; ++round) {
        const std::size_t inputs = 1 + rng() % 3, outputs = 2, states = 2 + rng() % 3;
        std::ostringstream text;
        text << ".i " << inputs << "\n.o " << outputs << '\n';
        for (std::size_t r = 0, rows = 2 + rng() % 8; r < rows; ++r) {
            std::string in, out;
            for (std::size_t k = 0; k < inputs; ++k)
                in += pick("01--");
            for (std::size_t j = 0; j < outputs; ++j)
                out += pick("011-");
            const auto present = rng() % 4 == 0 ? std::string("*") : Numbered("s", rng() % states);
            const auto next = rng() % 4 == 0 ? std::string("*") : Numbered("s", rng() % states);
            text << in << ' ' << present << ' ' << next << ' ' << out << '\n';
        }
        std::istringstream in(text.str());
        Kiss2Machine m;
        try {
            m = ParseKiss2(in);
        } catch (const Kiss2Error&) { // every row's next state open: no transitions
            continue;
        }
        // A deterministic machine of at least 2 states: no two rows of a state that meet
        // give two next states.
        bool deterministic = true;
        for (const Kiss2Row& a : m.table)
            for (const Kiss2Row& b : m.table)
                deterministic = deterministic &&
                                !(a.next != 0 && b.next != 0 && a.next != b.next &&
                                  (a.present == 0 || b.present == 0 || a.present == b.present) &&
                                  Meet(a.input, b.input));
        if (!deterministic || m.names.size() < 2)
            continue;
        const std::size_t bits = m.names.size() > 2 ? 2 : 1;
        std::vector<std::string> codes;
        for (std::size_t q = 0; q < m.names.size(); ++q)
            codes.push_back(std::bitset<2>(q).to_string().substr(2 - bits));
        SCOPED_TRACE(text.str());
        for (const FlipFlop ff : {FlipFlop::T, FlipFlop::D}) {
            const Blif blif(MachineBlif(m, codes, ff, "m"));
            // What covers every point, what none: the outputs' on-sets and, for D, where a
            // row gives the next state.
            std::map<std::string, std::pair<bool, bool>> all; // signal: every point, none
            for (const char* name : {"y1", "y2", "known"})
                all[name] = {true, true};
            for (uint32_t c = 0; c < (1u << bits); ++c) {
                const std::string code = std::bitset<2>(c).to_string().substr(2 - bits);
                const auto state = std::find(codes.begin(), codes.end(), code);
                const auto p = static_cast<int32_t>(state - codes.begin() + 1);
                for (uint32_t v = 0; v < (1u << inputs); ++v) {
                    const std::string x = std::bitset<3>(v).to_string().substr(3 - inputs);
                    bool on[3] = {false, false, false};
                    for (const Kiss2Row& row : m.table)
                        if (state != codes.end() && (row.present == 0 || row.present == p) &&
                            Covers(row.input, x)) {
                            on[0] = on[0] || row.output[0] == '1';
                            on[1] = on[1] || row.output[1] == '1';
                            on[2] = on[2] || row.next != 0;
                        }
                    for (const auto& [name, k] :
                         {std::pair{"y1", 0}, std::pair{"y2", 1}, std::pair{"known", 2}}) {
                        all[name].first = all[name].first && on[k];
                        all[name].second = all[name].second && !on[k];
                    }
                    std::map<std::string, int> given;
                    for (std::size_t k = 0; k < inputs; ++k)
                        given[Numbered("x", k + 1)] = x[k] - '0';
                    for (std::size_t k = 0; k < bits; ++k)
                        given[Numbered("q", k + 1)] = code[k] - '0';
                    const auto value = blif.Evaluate(given);
                    // A code no state has holds, its outputs 0.
                    const RowStep want = state == codes.end()
                                             ? RowStep{code, std::string(outputs, '0')}
                                             : StepByRows(m, codes, x, p);
                    for (std::size_t k = 0; k < bits; ++k)
                        ASSERT_EQ(value.at(blif.latches[k].input), want.next[k] - '0')
                            << "latch " << k << " at " << x << ' ' << code;
                    for (std::size_t j = 0; j < outputs; ++j)
                        ASSERT_EQ(value.at(blif.outputs[j]), want.out[j] - '0')
                            << "output " << j << " at " << x << ' ' << code;
                }
            }
            for (const char* name : {"y1", "y2"}) {
                const Blif::Table& table = blif.tables.at(name);
                const bool constant = table.inputs.empty();
                EXPECT_EQ(constant, all[name].first || all[name].second) << name;
                if (constant) {
                    EXPECT_EQ(table.rows.size(), all[name].first ? 1u : 0u) << name;
                }
                constants += constant && all[name].first;
            }
            if (ff == FlipFlop::D) {
                EXPECT_EQ(blif.tables.count("known"), all["known"].first ? 0u : 1u);
                covers += all["known"].first;
            }
        }
    }
    // The rounds reach both sides of each check.
    EXPECT_GT(constants, 0);
    EXPECT_GT(covers, 0);
}

// berkeley-abc is a Linux program; the Windows build's exports are the Linux build's bytes.
#ifdef _WIN32
constexpr bool AbcRunsHere = false;
#else
constexpr bool AbcRunsHere = true;
#endif
constexpr const char* AbcIsNotHere = "berkeley-abc runs on Linux only, where these exports are "
                                     "read; scripts/windows compares them with the Linux tool's";

// berkeley-abc's output, every line of it, with its colours left out.
std::vector<std::string> Abc(const TempFolder& dir, const QStringList& args) {
    // A missing program counts as a failure and not as a skip, so the checks cannot drop out of a
    // run unnoticed. The empty result then fails the callers' own expectations as well.
    const QString abc = QStandardPaths::findExecutable("berkeley-abc");
    if (abc.isEmpty()) {
        ADD_FAILURE() << "berkeley-abc not found: scripts/deps.sh lists it for the tests";
        return {};
    }
    QProcess p;
    // Whatever abc writes to its working directory goes away with the temporary folder.
    p.setWorkingDirectory(QString::fromStdString(dir.path("")));
    // Error messages join the normal output, so a complaint about a file shows up among the lines
    // the callers examine.
    p.setProcessChannelMode(QProcess::MergedChannels);
    // With -s abc reads no start-up file, so a user's own settings cannot change the result.
    p.start(abc, QStringList{"-s"} + args);
    // Waits without a time limit, since large scripts and equivalence proofs may take long. The
    // exit code is not examined: callers judge by the lines printed.
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << "berkeley-abc did not run: " << p.errorString().toStdString();
        return {};
    }
    std::vector<std::string> lines;
    std::istringstream in(p.readAll().toStdString());
    for (std::string line; std::getline(in, line);) {
        for (std::size_t at; (at = line.find('\x1b')) != std::string::npos;)
            line.erase(at, line.find('m', at) - at + 1);
        // Blank lines and the echo of the command line are dropped, which lets a caller expect
        // exactly one line for each file read.
        if (!line.empty() && !line.starts_with("ABC command line"))
            lines.push_back(line);
    }
    return lines;
}

std::string Lgsynth(const std::string& machine) {
    return std::string(TCODER_LGSYNTH_DIR) + "/" + machine + ".kiss2";
}

// Exports machine with the codes and flip-flops named in the file's name, e.g. lion-best-d.blif.
std::string ExportNamed(const TempFolder& dir, const std::string& machine, const char* codes,
                        const char* ff, const char* format) {
    // Codes and flip-flops are part of the name, so the variants of one machine can lie side by
    // side in dir. --fill is needed because a BLIF is refused while a state has no code.
    const std::string out = dir.path(machine + "-" + codes + "-" + ff + "." + format);
    const ToolRun r = RunTool({"export", Lgsynth(machine), "--fill", "--codes", codes, "--nodes",
                               "5000", "--ff", ff, "--format", format, "-o", out});
    // ASSERT cannot be used in a function that returns a value. After a failure the name is still
    // returned, and reading that file then fails too.
    EXPECT_EQ(r.status, ExitCoded) << out << ": " << r.err;
    return out;
}

constexpr const char* CodeSets[] = {"greedy", "binary", "best"};

// Writes all files first and has a single abc process read them from one script, which saves a
// start for each file. That makes 46 machines x 3 code sets x 2 flip-flops x 2 formats = 552
// files. MachineBlif and ExcitationPla are called directly with the codes the tool listed.
TEST(ExportAbc, ReadsEveryPlaAndBlifOfEveryMachine) {
    if (!AbcRunsHere)
        GTEST_SKIP() << AbcIsNotHere;
    std::vector<std::pair<std::string, Kiss2Machine>> machines;
    for (const auto& e : std::filesystem::directory_iterator(TCODER_LGSYNTH_DIR)) {
        if (e.path().extension() != ".kiss2")
            continue;
        std::ifstream in(e.path());
        try {
            machines.emplace_back(e.path().stem().string(), ParseKiss2(in));
        } catch (const Kiss2Error&) { // more than 32 states
        }
    }
    // A directory is listed in no particular order; sorting keeps the script the same from run to
    // run.
    std::sort(machines.begin(), machines.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    // The catch above drops a machine silently, so this count is what reveals one that no longer
    // parses. It has to change along with the set of machines in the folder.
    ASSERT_EQ(machines.size(), 46u);

    TempFolder dir;
    // The network abc names (a BLIF's model, a PLA's file without extension) and the file.
    std::vector<std::pair<std::string, std::string>> files;
    std::string script;
    for (const auto& [name, machine] : machines) {
        for (const char* codeSet : CodeSets) {
            // The tool's codes, searched once for the four files that use them.
            const std::string list = dir.path(name + "-" + codeSet + ".txt");
            const ToolRun r = RunTool({"export", Lgsynth(name), "--fill", "--codes", codeSet,
                                       "--nodes", "5000", "--format", "codes", "-o", list});
            ASSERT_EQ(r.status, ExitCoded) << list << ": " << r.err;
            std::vector<std::string> codes;
            for (const auto& w : Lines(FileBytes(list).toStdString()))
                codes.push_back(w.at(2));
            for (const FlipFlop ff : {FlipFlop::T, FlipFlop::D}) {
                const std::string stem = name + "-" + codeSet + (ff == FlipFlop::T ? "-t" : "-d");
                const std::string blif =
                    dir.put(stem + ".blif", MachineBlif(machine, codes, ff, name));
                const std::string pla = dir.put(stem + ".pla", ExcitationPla(machine, codes, ff));
                // The order of files must follow the order of reads in the script, BLIF before
                // PLA, because the output is matched by position.
                files.emplace_back(name, blif);
                files.emplace_back(dir.path(stem), pla);
                script +=
                    "read_blif " + blif + "\nprint_stats\nread_pla " + pla + "\nprint_stats\n";
            }
        }
    }
    const auto lines = Abc(dir, {"-f", QString::fromStdString(dir.put("read.abc", script))});
    // One line of statistics per file, and nothing else; abc stops at a file it refuses.
    std::size_t read = 0;
    for (const std::string& line : lines) {
        const std::string& name = read < files.size() ? files[read].first : "";
        // After the name just blanks may come before ": i/o =". Without that, a line about lion9
        // would pass for lion, since it starts the same way: the first character after "lion" is
        // then '9', not the colon. On an unexpected line read stays put, so the same file is still
        // awaited.
        if (read < files.size() && line.starts_with(name) &&
            line.find_first_not_of(' ', name.size()) == line.find(": i/o =", name.size()))
            ++read;
        else
            ADD_FAILURE() << (read < files.size() ? files[read].second : "") << ": " << line;
    }
    // If abc stops early there may be no odd line to report, just too few good ones.
    EXPECT_EQ(read, files.size());
}

// Machines whose next state is left open: a next state "*" (kirkman), inputs a state does
// not list (beecount, lion, lion9, train4), and one whose best codes leave 0...0 unused (ex3).
TEST(ExportAbc, EveryCodingWithEitherFlipFlopIsTheSameMachine) {
    if (!AbcRunsHere)
        GTEST_SKIP() << AbcIsNotHere;
    for (const char* machine : {"beecount", "ex3", "kirkman", "lion", "lion9", "train4"}) {
        TempFolder dir;
        std::vector<std::string> blifs;
        for (const char* ff : {"t", "d"})
            for (const char* codes : CodeSets)
                blifs.push_back(ExportNamed(dir, machine, codes, ff, "blif"));
        // Equivalence carries over, so it is enough to prove the first file equal to the other
        // five. dsec compares behaviour over time from the starting states, which allows the two
        // models to code their states differently.
        for (std::size_t i = 1; i < blifs.size(); ++i) {
            const auto lines =
                Abc(dir, {"-c", QString::fromStdString("dsec " + blifs[0] + ' ' + blifs[i])});
            // abc may print other lines around its verdict, so the verdict is looked for among
            // them all. On failure the whole output is shown.
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                    [](const std::string& line) {
                                        return line.starts_with("Networks are equivalent.");
                                    }))
                << blifs[0] << " and " << blifs[i] << ":\n"
                << testing::PrintToString(lines);
        }
    }
}

// The two files come from separate runs with the same options, so agreement between them also
// needs the choice of codes to be repeatable.
TEST(ExportKiss2, CodeLinesRoundTrip) {
    for (const char* machine : {"kirkman", "bbsse", "dk14"}) {
        SCOPED_TRACE(machine);
        const std::string file = std::string(TCODER_LGSYNTH_DIR) + "/" + machine + ".kiss2";
        TempFolder dir;
        const auto kiss2 = dir.path("coded.kiss2");
        const auto list = dir.path("codes.txt");
        ASSERT_EQ(RunTool({"export", file, "--fill", "--format", "kiss2", "-o", kiss2}).status,
                  ExitCoded);
        ASSERT_EQ(RunTool({"export", file, "--fill", "--format", "codes", "-o", list}).status,
                  ExitCoded);
        // The machine is the same machine...
        std::ifstream original(file), coded(kiss2);
        const Kiss2Machine a = ParseKiss2(original);
        const Kiss2Machine b = ParseKiss2(coded);
        // Equal name lists, order included, are what make the state numbers in the rows below
        // comparable between the two machines.
        EXPECT_EQ(a.names, b.names);
        EXPECT_EQ(a.inputs, b.inputs);
        EXPECT_EQ(a.outputs, b.outputs);
        EXPECT_EQ(a.hasReset, b.hasReset);
        ASSERT_EQ(a.table.size(), b.table.size());
        // Rows are compared by position, so the export has to keep their order as well as their
        // contents.
        for (std::size_t i = 0; i < a.table.size(); ++i) {
            EXPECT_EQ(a.table[i].input, b.table[i].input);
            EXPECT_EQ(a.table[i].present, b.table[i].present);
            EXPECT_EQ(a.table[i].next, b.table[i].next);
            EXPECT_EQ(a.table[i].output, b.table[i].output);
        }
        // ...and its .code lines, read back, are the codes.
        std::map<std::string, std::string> byName;
        for (const auto& w : Lines(FileBytes(kiss2).toStdString()))
            if (w[0] == ".code")
                byName[w.at(1)] = w.at(2);
        std::size_t n = 0;
        for (const auto& w : Lines(FileBytes(list).toStdString())) {
            // A name without a .code line gives an empty string here and fails with the state's
            // name.
            EXPECT_EQ(byName[w.at(1)], w.at(2)) << w.at(1);
            ++n;
        }
        EXPECT_EQ(n, a.names.size());
        // Catches .code lines for names that the list does not have.
        EXPECT_EQ(byName.size(), n);
    }
}

// Runs the same table three times into one target, each run replacing the last: greedy with a gap,
// greedy filled, and binary.
TEST(ExportCodes, TablesAndUncodedStates) {
    TempFolder dir;
    // State 3 never occurs: the list shows it as the run left it, and says so in the exit.
    const auto gap = dir.put("gap.prs", TableBytes(2, 4, {{1, 2, 1}, {2, 4, 1}}));
    const auto list = dir.path("codes.txt");
    EXPECT_EQ(RunTool({"export", gap, "--format", "codes", "-o", list}).status, ExitUncoded);
    EXPECT_EQ(FileBytes(list), "1 1 01\n2 2 00\n3 3 __\n4 4 10\n");
    // Also shows that --format=codes is taken like --format codes. Filling succeeds, yet it is
    // still reported on standard error.
    const ToolRun filled = RunTool({"export", gap, "--format=codes", "--fill", "-o", list});
    EXPECT_EQ(filled.status, ExitCoded);
    EXPECT_EQ(filled.err, gap + ": filled what the greedy run left uncoded: state 3\n");
    // With 01, 00 and 10 taken, 11 is the one code left for state 3; the others keep what they
    // had.
    EXPECT_EQ(FileBytes(list), "1 1 01\n2 2 00\n3 3 11\n4 4 10\n");
    EXPECT_EQ(RunTool({"export", gap, "--format", "codes", "--codes", "binary", "-o", list}).status,
              ExitCoded);
    // Binary codes go by number, state n getting n - 1, so state 3 has a code although it never
    // occurs and --fill is not needed.
    EXPECT_EQ(FileBytes(list), "1 1 00\n2 2 01\n3 3 10\n4 4 11\n");
}

// encode --compare, export and draw choose their codes in one place: with the same options
// they get the same codes and costs, filled greedy codes and a stopped search included.
TEST(CodeChoice, EveryCommandGetsTheSameCodes) {
    const std::string file = std::string(TCODER_LGSYNTH_DIR) + "/bbsse.kiss2";
    TempFolder dir;
    const std::vector<std::string> limits{"--fill", "--nodes", "40"};
    const auto with = [&limits](std::vector<std::string> args) {
        args.insert(args.end(), limits.begin(), limits.end());
        return RunTool(args);
    };
    const nlohmann::json c = with({"encode", "--json", "--compare", file}).json().at(0)["compare"];
    ASSERT_EQ(c["greedy_filled"], true);
    ASSERT_EQ(c["best_is_optimal"], false);

    ASSERT_EQ(with({"export", file, "--format", "codes", "--codes", "best", "-o", dir.path("list")})
                  .status,
              ExitCoded);
    std::vector<std::string> listed;
    for (const auto& w : Lines(FileBytes(dir.path("list")).toStdString()))
        listed.push_back(w.at(2));
    EXPECT_EQ(listed, c["best_codes"].get<std::vector<std::string>>());

    for (const auto& [set, cost] : {std::pair{"best", c["best"]}, std::pair{"greedy", c["greedy"]},
                                    std::pair{"binary", c["binary"]}}) {
        const ToolRun draw = with({"draw", file, "--codes", set, "-o", dir.path("g.svg")});
        if (!CanDraw) {
            ExpectDrawRefused(draw, dir.path("g.svg"));
            continue;
        }
        ASSERT_EQ(draw.status, ExitCoded);
        EXPECT_TRUE(FileBytes(dir.path("g.svg"))
                        .contains(QByteArray(set) + " codes, switching cost " +
                                  QByteArray::number(cost.get<qint64>())))
            << set;
    }
}

struct GapCase {
    // Becomes part of the test's name, so it is limited to letters, digits and underscores.
    const char* name;
    std::vector<std::string> args; // FILE is replaced by the machine, OUT by the target
    // The exit status expected from a build that can draw; where draw refuses, the test checks for
    // the refusal instead.
    int exit;
    std::string err; // the whole of standard error after "FILE: "
    friend void PrintTo(const GapCase& c, std::ostream* os) { *os << c.name; }
};

class UncodedStates : public testing::TestWithParam<GapCase> {};

// Export and draw say in one line what the greedy run left uncoded (bbsse: states 15 and 16)
// and what became of it; the encoding-error window's notice is encode's alone.
TEST_P(UncodedStates, ExportAndDrawSayItInOneLine) {
    TempFolder dir;
    const auto bbsse = std::string(TCODER_LGSYNTH_DIR) + "/bbsse.kiss2";
    std::vector<std::string> args;
    for (const std::string& a : GetParam().args)
        args.push_back(a == "FILE" ? bbsse : a == "OUT" ? dir.path("out") : a);
    const ToolRun r = RunTool(args);
    if (args[0] == "draw" && !CanDraw) {
        ExpectDrawRefused(r, dir.path("out"));
        // The codes are chosen before draw refuses, so the notice about uncoded states still comes
        // first.
        EXPECT_TRUE(r.err.starts_with(bbsse + ": " + GetParam().err)) << r.err;
        return;
    }
    EXPECT_EQ(r.status, GetParam().exit);
    // Compares the whole of standard error, so any additional notice or warning fails the case. An
    // empty err means that nothing at all is printed.
    EXPECT_EQ(r.err, GetParam().err.empty() ? "" : bbsse + ": " + GetParam().err);
    // Holds for the cases that end in 3 too: a list or a drawing with gaps is written, and the
    // status reports the gaps.
    EXPECT_TRUE(QFile::exists(QString::fromStdString(dir.path("out"))));
}

// The number counts states from 1, while the names of this machine count from st0, hence 15 beside
// st14.
const std::string Filled = "filled what the greedy run left uncoded: states 15 (st14), 16 (st15)\n";
const std::string NoCode =
    "no code for states 15 (st14), 16 (st15); --fill gives each uncoded state one\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, UncodedStates,
    testing::Values(GapCase{"export_filled",
                            {"export", "FILE", "--fill", "--format", "blif", "-o", "OUT"},
                            0,
                            Filled},
                    GapCase{"draw_filled", {"draw", "FILE", "--fill", "-o", "OUT"}, 0, Filled},
                    GapCase{"export_list_with_gaps",
                            {"export", "FILE", "--format", "codes", "-o", "OUT"},
                            3,
                            NoCode},
                    GapCase{"draw_with_gaps", {"draw", "FILE", "-o", "OUT"}, 3, NoCode},
                    GapCase{"binary_codes_have_none",
                            {"export", "FILE", "--codes", "binary", "--format", "pla", "-o", "OUT"},
                            0,
                            ""}),
    [](const auto& row) { return std::string(row.param.name); });

struct RefusalCase {
    const char* name;
    std::vector<std::string> args; // FILE is replaced by the machine, OUT by the target
    int exit;
    // A fragment to be found anywhere in standard error, unlike GapCase, which gives the full
    // text.
    const char* says;
    friend void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }
};

class ExportRefusal : public testing::TestWithParam<RefusalCase> {};

// Each case must leave the target absent and standard output empty, besides giving its status and
// message. The word "export" is put in front here, so the cases list just what follows it.
TEST_P(ExportRefusal, NothingWritten) {
    TempFolder dir;
    const auto bbsse = std::string(TCODER_LGSYNTH_DIR) + "/bbsse.kiss2";
    // Replaces TABLE in the arguments: a valid table, but with no inputs or outputs to make logic
    // from.
    const auto table = dir.put("t.prs", TableBytes(1, 2, {{1, 2, 1}}));
    const auto target = dir.path("out");
    std::vector<std::string> args{"export"};
    for (const std::string& a : GetParam().args)
        args.push_back(a == "FILE" ? bbsse : a == "TABLE" ? table : a == "OUT" ? target : a);
    const ToolRun r = RunTool(args);
    EXPECT_EQ(r.status, GetParam().exit);
    EXPECT_NE(r.err.find(GetParam().says), std::string::npos) << r.err;
    EXPECT_FALSE(QFile::exists(QString::fromStdString(target)));
    EXPECT_EQ(r.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExportRefusal,
    testing::Values(
        RefusalCase{"uncoded_pla",
                    {"FILE", "--format", "pla", "-o", "OUT"},
                    ExitUncoded,
                    ": no code for states 15 (st14), 16 (st15); --fill gives"},
        RefusalCase{"uncoded_kiss2",
                    {"FILE", "--format", "kiss2", "-o", "OUT"},
                    ExitUncoded,
                    "no code for"},
        RefusalCase{
            "uncoded_blif", {"FILE", "--format", "blif", "-o", "OUT"}, ExitUncoded, "no code for"},
        RefusalCase{"table_as_pla",
                    {"TABLE", "--format", "pla", "-o", "OUT"},
                    ExitUsage,
                    "need a KISS2 machine"},
        RefusalCase{"ff_for_codes",
                    {"FILE", "--format", "codes", "--ff", "d", "-o", "OUT"},
                    ExitUsage,
                    "--ff is for"},
        RefusalCase{"ff_unknown",
                    {"FILE", "--format", "pla", "--ff", "jk", "-o", "OUT"},
                    ExitUsage,
                    "--ff takes t or d"},
        RefusalCase{"best_without_search",
                    {"FILE", "--format", "pla", "--codes", "best", "--budget", "0", "-o", "OUT"},
                    ExitUsage,
                    "needs a search"},
        RefusalCase{"unknown_codes",
                    {"FILE", "--format", "pla", "--codes", "gray", "-o", "OUT"},
                    ExitUsage,
                    "--codes takes"},
        RefusalCase{"unknown_format",
                    {"FILE", "--format", "vhdl", "-o", "OUT"},
                    ExitUsage,
                    "--format takes"},
        RefusalCase{"no_format", {"FILE", "-o", "OUT"}, ExitUsage, "needs --format"},
        RefusalCase{"no_out", {"FILE", "--format", "pla"}, ExitUsage, "needs -o"},
        RefusalCase{
            "two_files", {"FILE", "FILE", "--format", "pla", "-o", "OUT"}, ExitUsage, "one FILE"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(Export, WritesAtomicallyAndReportsWriteFailures) {
    TempFolder dir;
    const auto dk14 = std::string(TCODER_LGSYNTH_DIR) + "/dk14.kiss2";
    // The tool is expected to report a missing folder and not to create it.
    const auto missing = dir.path("no-such-folder/dk14.pla");
    const ToolRun r = RunTool({"export", dk14, "--format", "pla", "-o", missing});
    EXPECT_EQ(r.status, ExitFileOrRunFailure);
    EXPECT_NE(r.err.find(missing + ": Ошибка создания файла "), std::string::npos) << r.err;
    // A refused export leaves an earlier file as it was.
    const auto earlier = dir.put("earlier.pla", std::string("earlier"));
    const auto bbsse = std::string(TCODER_LGSYNTH_DIR) + "/bbsse.kiss2";
    // Without --fill this machine has uncoded states, so the export is refused, and that has to
    // happen before the target is replaced.
    EXPECT_EQ(RunTool({"export", bbsse, "--format", "pla", "-o", earlier}).status, ExitUncoded);
    EXPECT_EQ(FileBytes(earlier), "earlier");
}

struct BytesCase {
    const char* expected; // the file in tests/data/exports/ that holds the bytes
    const char* machine;  // the machine, in tests/data/
    std::vector<std::string> options;
    friend void PrintTo(const BytesCase& c, std::ostream* os) { *os << c.expected; }
};

class ExportBytes : public testing::TestWithParam<BytesCase> {};

// Each format byte for byte, as other tools read it: a reset state's .r line, codes of 3
// bits with some unused, present states * and next states *, open outputs; and the codes
// --fill gives.
TEST_P(ExportBytes, AreTheFileExpected) {
    const BytesCase& c = GetParam();
    TempFolder dir;
    std::vector<std::string> args{"export", std::string(TCODER_DATA_DIR) + "/" + c.machine, "-o",
                                  dir.path("out")};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ToolRun r = RunTool(args);
    ASSERT_EQ(r.status, ExitCoded) << r.err;
    EXPECT_EQ(FileBytes(dir.path("out")).toStdString(),
              FileBytes(std::string(TCODER_DATA_DIR) + "/exports/" + c.expected).toStdString())
        << "tcoder-cli " << testing::PrintToString(args) << " writes it";
}

INSTANTIATE_TEST_SUITE_P(
    Files, ExportBytes,
    testing::Values(
        BytesCase{
            "lamp-binary.kiss2", "exports/lamp.kiss2", {"--codes", "binary", "--format", "kiss2"}},
        BytesCase{
            "lamp-binary-t.pla", "exports/lamp.kiss2", {"--codes", "binary", "--format", "pla"}},
        BytesCase{"lamp-binary-d.blif",
                  "exports/lamp.kiss2",
                  {"--codes", "binary", "--format", "blif", "--ff", "d"}},
        BytesCase{"lamp-binary-t.v",
                  "exports/lamp.kiss2",
                  {"--codes", "binary", "--format", "verilog", "--ff", "t"}},
        BytesCase{"lamp-binary-d.v",
                  "exports/lamp.kiss2",
                  {"--codes", "binary", "--format", "verilog", "--ff", "d"}},
        BytesCase{"s27-greedy.kiss2", "lgsynth91/s27.kiss2", {"--format", "kiss2"}},
        BytesCase{"s27-greedy-d.pla", "lgsynth91/s27.kiss2", {"--format", "pla", "--ff", "d"}},
        BytesCase{"s27-greedy-t.blif", "lgsynth91/s27.kiss2", {"--format", "blif"}},
        BytesCase{"s27-greedy-d.v", "lgsynth91/s27.kiss2", {"--format", "verilog", "--ff", "d"}},
        // Every code a state's, each one's every input given: no hold.
        BytesCase{"shiftreg-binary-d.v",
                  "lgsynth91/shiftreg.kiss2",
                  {"--codes", "binary", "--format", "verilog", "--ff", "d"}},
        // One state, no inputs, no outputs.
        BytesCase{
            "one-binary-t.pla", "exports/one.kiss2", {"--codes", "binary", "--format", "pla"}},
        BytesCase{"one-binary-d.blif",
                  "exports/one.kiss2",
                  {"--codes", "binary", "--format", "blif", "--ff", "d"}},
        BytesCase{"one-binary-t.v",
                  "exports/one.kiss2",
                  {"--codes", "binary", "--format", "verilog", "--ff", "t"}},
        BytesCase{"one-binary-d.v",
                  "exports/one.kiss2",
                  {"--codes", "binary", "--format", "verilog", "--ff", "d"}},
        // 5-bit codes: 3 states the greedy run leaves uncoded take the 3 codes left, the
        // first of them the smaller of two at the same cost.
        BytesCase{
            "sand-greedy-filled.codes", "lgsynth91/sand.kiss2", {"--fill", "--format", "codes"}}),
    [](const auto& row) {
        std::string name = row.param.expected;
        std::replace_if(
            name.begin(), name.end(), [](char ch) { return ch == '-' || ch == '.'; }, '_');
        return name;
    });

struct NameCase {
    const char* name;
    std::string file;       // the machine's file name
    std::string model;      // the BLIF's .model
    std::string module;     // the Verilog module's name
    bool posixOnly = false; // a name Windows cannot hold
    friend void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }
};

class ExportNames : public testing::TestWithParam<NameCase> {};

// A file's name is the BLIF model's in one word and the module's as an identifier.
TEST_P(ExportNames, AreOneWordOfTheFileName) {
    const NameCase& c = GetParam();
#ifdef _WIN32
    if (c.posixOnly)
        GTEST_SKIP() << "this system's file names are text without control characters";
#endif
    TempFolder dir;
    const std::string file = dir.put(c.file, std::string(".i 1\n.o 1\n0 a b 1\n1 b a 0\n"));
    for (const auto& [format, line] : {std::pair{"blif", ".model " + c.model + "\n"},
                                       std::pair{"verilog", "\nmodule " + c.module + " (\n"},
                                       std::pair{"verilog", "// " + c.module + ": 2 states"}}) {
        ASSERT_EQ(RunTool({"export", file, "--format", format, "-o", dir.path("out")}).status,
                  ExitCoded);
        EXPECT_NE(FileBytes(dir.path("out")).toStdString().find(line), std::string::npos)
            << format << ": " << FileBytes(dir.path("out")).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExportNames,
    testing::Values(NameCase{"plain", "dk14.kiss2", "dk14", "dk14"},
                    NameCase{"blanks", "2 stage FSM-v1.kiss2", "2_stage_FSM-v1", "_2_stage_FSM_v1"},
                    NameCase{"tab_and_line_break", "a\tb\nc.kiss2", "a_b_c", "a_b_c", true},
                    // Each character one _, whatever its bytes (р is D1 80).
                    NameCase{"cyrillic", "пример.kiss2", "пример", "______"},
                    // Windows-1251 "Авто", not UTF-8: each byte one _.
                    NameCase{"windows_1251", "\xc0\xe2\xf2\xee.kiss2", "\xc0\xe2\xf2\xee", "____",
                             true},
                    NameCase{"letters_and_digits", "AZaz_09.kiss2", "AZaz_09", "AZaz_09"},
                    NameCase{"digit_first", "0Zz.kiss2", "0Zz", "_0Zz"},
                    NameCase{"one_digit", "9.kiss2", "9", "_9"},
                    NameCase{"reserved", "module.kiss2", "module", "module_"}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace tcoder::cli::test
