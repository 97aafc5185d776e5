/*
 * Runs the encoder on one file and gathers the codes a command can work with. EncodeOne loads the
 * file into a store of its own, runs the encoding and returns a Run that outlives the store.
 * ChooseCodes derives the edges, the greedy and binary codes with their costs and, on request, the
 * searched ones from that Run. CodeFile chains the two, picks one set and reports gaps or an
 * unproven optimum on err.
 */
#include "Coding.h"

#include "Math_1.h"
#include "MessageSink.h"
#include "RunMessages.h"
#include "ToolFiles.h"

#include <memory>
#include <stdexcept>

namespace tcoder::cli {

const char* CodeSetName(CodeSet set) {
    switch (set) {
    case CodeSet::Greedy:
        return "greedy";
    case CodeSet::Binary:
        return "binary";
    case CodeSet::Best:
        return "best";
    }
    return "greedy";
}

// Binary and best codes have no gaps, so they are only wrapped as optionals; greedy ones may still
// hold empty entries.
Assignment ChosenCodes::of(CodeSet set) const {
    switch (set) {
    case CodeSet::Greedy:
        return greedy;
    case CodeSet::Binary:
        return Assignment(binary.begin(), binary.end());
    case CodeSet::Best:
        if (!best)
            throw std::logic_error("no search ran for the best codes");
        return Assignment(best->codes.begin(), best->codes.end());
    }
    return greedy;
}

namespace {

// Copies the figures out of the store when the run shows its codes, since EncodeOne frees the
// store on return. It holds references, so the store and the Run must both outlive it.
class CapturingPresenter : public ResultPresenter {
public:
    CapturingPresenter(const Store& store, Run& run) : store_(store), o_(run) {}
    void ShowCodes(const std::vector<std::string>& lines, const std::string& qualityText) override {
        o_.codes = lines;
        o_.qualityText = qualityText;
        o_.codeLen = store_.CodeLen;
        o_.totalCost = store_.TotalCost;
        o_.weightSum = store_.WeightSum;
        o_.quality = store_.Quality;
    }
    void ReportUncoded() override { o_.uncoded = true; }
    void ShowResults() override {}

private:
    const Store& store_;
    Run& o_;
};

bool Searchable(int32_t states, int32_t codeLen) {
    // The length is checked before the shift, so 1 << codeLen stays in range; length 5 admits up
    // to 32 states.
    return codeLen >= 1 && codeLen <= MaxSearchCodeLen && states >= 1 && states <= (1 << codeLen);
}

// "state 3", "states 15 (st14), 16 (st15)": the states without a code; empty when none.
std::string UncodedStates(const Assignment& codes, const std::vector<std::string>& names) {
    std::string list;
    std::size_t count = 0;
    for (std::size_t i = 0; i < codes.size(); ++i)
        if (!codes[i])
            list += (count++ == 0 ? "" : ", ") + StateLabel(i, names);
    return count == 0 ? "" : (count == 1 ? "state " : "states ") + list;
}

} // namespace

std::string StateLabel(std::size_t index, const std::vector<std::string>& names) {
    std::string label = std::to_string(index + 1);
    // A table file has no names, so its states get the bare number.
    if (index < names.size())
        label += " (" + names[index] + ')';
    return label;
}

Encoding EncodeOne(const std::string& file, const Environment& env, std::ostream& err,
                   bool keepTable) {
    Run o;
    o.file = file;
    // A fresh store for every file: the first-run figures of a freshly started program.
    auto store = std::make_unique<Store>();
    PrefixedSink sink(err, file);
    // The first message the sink received is the reason given; the general read failure stands in
    // when it received none.
    const auto unreadable = [&sink] {
        return Unreadable{
            sink.first().value_or(FailureText(FileFailure::CannotRead).toStdString())};
    };
    if (IsKiss2Name(file)) {
        o.machine = LoadKiss2(file, *store, sink, err, keepTable);
        if (!o.machine)
            return unreadable();
        o.names = o.machine->names;
    } else if (!LoadTable(file, *store, sink)) {
        return unreadable();
    }

    // The table is read from index 1. Rows and state count are taken before the run, so they are
    // the loaded ones whatever the run does to the store.
    for (int32_t i = 1; i <= store->RowCount && i <= MaxRows; ++i)
        o.rows.push_back(store->Table[i]);
    o.states = store->StateCount;

    CapturingPresenter presenter(*store, o);
    try {
        RunEncoding(*store, presenter, env.decimalSeparator);
    } catch (const RunFailure&) {
        sink.say(std::string(text::RunFailed));
        return RunFailed{};
    }
    return o;
}

std::optional<ChosenCodes> ChooseCodes(const Run& run, const CodeChoice& choice) {
    // One code per state is required because the edges index the codes by state number. The size
    // check also meets FillUncoded's demand for no more states than codes.
    if (!Searchable(run.states, run.codeLen) ||
        static_cast<int32_t>(run.codes.size()) != run.states)
        return std::nullopt;
    ChosenCodes c;
    c.edges = MergeUndirected(run.rows);
    c.greedy = ParseCodes(run.codes);
    const bool complete = CompleteCodes(c.greedy).has_value();
    // The search starts from the greedy codes when they are complete.
    std::vector<std::vector<uint32_t>> starts;
    // Complete codes pass through FillUncoded unchanged, so both cases share this path. With gaps
    // and no fill, greedyCost stays empty and the search gets no given start.
    if (complete || choice.fill) {
        const std::vector<uint32_t> greedy = FillUncoded(c.greedy, run.codeLen, c.edges);
        c.greedy.assign(greedy.begin(), greedy.end());
        c.greedyFilled = !complete;
        c.greedyCost = SwitchingCost(c.edges, greedy);
        starts.push_back(greedy);
    }
    c.binary = BinaryCodes(run.states);
    c.binaryCost = SwitchingCost(c.edges, c.binary);
    if (choice.search)
        c.best = FindBestCodes(run.states, run.codeLen, c.edges, *choice.search, starts);
    return c;
}

std::optional<CodedFile> CodeFile(const std::string& file, CodeSet set, const CodeChoice& choice,
                                  const Environment& env, std::ostream& err, bool keepTable) {
    Encoding encoding = EncodeOne(file, env, err, keepTable);
    // Null for both Unreadable and RunFailed, so either ends here without codes.
    Run* ran = std::get_if<Run>(&encoding);
    if (!ran)
        return std::nullopt;
    Run& run = *ran;
    std::optional<ChosenCodes> chosen = ChooseCodes(run, choice);
    if (!chosen) {
        err << file << ": the exact search takes at most " << (1 << MaxSearchCodeLen)
            << " states\n";
        return std::nullopt;
    }
    // The codes are still returned; this only warns that a limit stopped the proof.
    if (set == CodeSet::Best && chosen->best && !chosen->best->optimal)
        err << file << ": best codes found within the search's limits, cost " << chosen->best->cost
            << ", not proven optimal (lower bound " << chosen->best->lowerBound << ")\n";
    // Asking for Best without choice.search set throws std::logic_error here.
    Assignment codes = chosen->of(set);
    // The greedy run's gaps in one line: the encoding-error window's notice is encode's.
    const std::string uncoded = UncodedStates(codes, run.names);
    // The gaps are read again from the run's own texts, because chosen->greedy has already been
    // filled and would show none.
    if (set == CodeSet::Greedy && chosen->greedyFilled)
        err << file << ": filled what the greedy run left uncoded: "
            << UncodedStates(ParseCodes(run.codes), run.names) << '\n';
    else if (!uncoded.empty())
        err << file << ": no code for " << uncoded << "; --fill gives each uncoded state one\n";
    // The moves come last: run refers into encoding, and its names and codes are needed for the
    // messages above.
    return CodedFile{std::move(run), std::move(*chosen), std::move(codes)};
}

} // namespace tcoder::cli
