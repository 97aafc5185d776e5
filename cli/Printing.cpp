/*
 * Formats one FileReport for standard output, as text or as a line of JSON. Both forms look at
 * which alternative the report's encoding holds: a Run supplies codes, names and costs, and
 * without one the text form has nothing to show while the JSON form keeps its keys with null or
 * empty values. status() and message() reduce the same encoding, together with writeFailure, to
 * one word and one text, which the JSON form includes. The comparison of greedy, binary and best
 * codes is added to either form when the report has one.
 */
#include "Printing.h"

#include "ResultFile.h"
#include "RunMessages.h"
#include "ToolFiles.h"
#include "Utf8.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace tcoder::cli {

namespace {

const char* StatusName(Status s) {
    switch (s) {
    case Status::Coded:
        return "coded";
    case Status::Uncoded:
        return "uncoded";
    case Status::RunFailure:
        return "run-failure";
    case Status::FileError:
        return "file-error";
    }
    // Reached just by a value outside the enumerators.
    return "file-error";
}

// Characters on screen, counted as UTF-8 sequences (state names come from the user's files).
std::size_t Utf8Width(const std::string& s) {
    // Bytes of the form 10xxxxxx continue a sequence and are left out of the count: a two-byte
    // letter such as "é" counts as 1, where size() would give 2 and push the columns out of line.
    return static_cast<std::size_t>(
        std::count_if(s.begin(), s.end(), [](char ch) { return (ch & 0xC0) != 0x80; }));
}

// A message on one line: the dialog's line breaks and runs of spaces become one space.
std::string OneLine(const std::string& text) {
    std::string line;
    bool gap = false;
    // A gap is written when the next other character arrives, so "a \n b" becomes "a b". White
    // space at the start or the end is not dropped; it shrinks to one space as well.
    for (char ch : text) {
        if (ch == ' ' || ch == '\n' || ch == '\r' || ch == '\t') {
            gap = true;
            continue;
        }
        if (gap)
            line += ' ';
        gap = false;
        line += ch;
    }
    if (gap)
        line += ' ';
    return line;
}

// What ended the search before it was through; null when nothing did.
nlohmann::ordered_json StopName(SearchStop stop) {
    switch (stop) {
    case SearchStop::Time:
        return "time";
    case SearchStop::Nodes:
        return "nodes";
    case SearchStop::Finished:
        break;
    }
    // Becomes JSON null, the same value PrintJson gives when there was no search.
    return nullptr;
}

void PrintComparison(const ChosenCodes& c, const Run& o, std::ostream& out) {
    out << "Switching cost (weighted flip-flop toggles):\n";
    out << "  greedy  "
        << (c.greedyCost ? std::to_string(*c.greedyCost) + (c.greedyFilled ? " (filled)" : "")
                         : "n/a")
        << '\n';
    out << "  binary  " << c.binaryCost << '\n';
    // Without a search there is no second column to show, so the table of codes is left out too.
    if (!c.best) {
        out << "  best    n/a (no search)\n\n";
        return;
    }
    const SearchResult& b = *c.best;
    out << "  best    " << b.cost << (b.optimal ? " (optimal)" : " (best found)") << '\n';
    out << "  lower bound " << b.lowerBound << ", " << b.nodes << " nodes searched"
        << (b.stop == SearchStop::Time    ? ", stopped by the time budget"
            : b.stop == SearchStop::Nodes ? ", stopped by the node limit"
                                          : "")
        << "\n\n";

    // The best codes beside the greedy ones.
    const std::vector<std::string> greedy = CodeTexts(c.greedy, o.codeLen);
    const auto codeLen = static_cast<std::size_t>(o.codeLen);
    // Starts from the heading's width, so that short labels such as "s1" do not make the column
    // narrower than "state". Labels are measured in characters, as cell pads them.
    std::size_t labelWidth = std::string("state").size();
    for (std::size_t i = 0; i < greedy.size(); ++i)
        labelWidth = std::max(labelWidth, Utf8Width(StateLabel(i, o.names)));
    const std::size_t codeWidth = std::max(codeLen, std::string("greedy").size());
    const auto cell = [&out](const std::string& text, std::size_t width) {
        // Pads to width and adds two spaces: with width 6, "s1" gets 6 + 2 - 2 = 6 spaces and
        // fills 8 columns. The min keeps the unsigned subtraction from wrapping when a text is
        // wider than its column; such a text still gets its two spaces.
        out << text << std::string(width + 2 - std::min(width, Utf8Width(text)), ' ');
    };
    out << "  ";
    cell("state", labelWidth);
    cell("greedy", codeWidth);
    out << "best\n";
    // Both lists are indexed by the same state, so the shorter one ends the table.
    for (std::size_t i = 0; i < greedy.size() && i < b.codes.size(); ++i) {
        out << "  ";
        cell(StateLabel(i, o.names), labelWidth);
        cell(greedy[i], codeWidth);
        out << CodeText(b.codes[i], o.codeLen) << '\n';
    }
    out << '\n';
}

} // namespace

Status FileReport::status() const {
    // A result that could not be written counts as a file error even when its run succeeded, so
    // this test comes before the codes are looked at.
    if (std::holds_alternative<Unreadable>(encoding) || writeFailure)
        return Status::FileError;
    if (std::holds_alternative<RunFailed>(encoding))
        return Status::RunFailure;
    // std::get throws unless the encoding holds a Run, so the tests above must come first.
    return std::get<Run>(encoding).uncoded ? Status::Uncoded : Status::Coded;
}

std::optional<std::string> FileReport::message() const {
    if (const auto* u = std::get_if<Unreadable>(&encoding))
        return u->message;
    if (std::holds_alternative<RunFailed>(encoding))
        return std::string(text::RunFailed);
    // Takes precedence over the notice of uncoded states: a report with both gives the write
    // failure, in line with status().
    if (writeFailure)
        return writeFailure;
    if (std::get<Run>(encoding).uncoded)
        return std::string(text::UncodedNotice);
    return std::nullopt;
}

void PrintText(const FileReport& r, bool withName, std::ostream& out) {
    if (withName)
        out << "==> " << r.file << " <==\n";
    // Without a Run the heading, if asked for, is all that is printed; the failure's message is
    // not repeated here.
    const Run* o = std::get_if<Run>(&r.encoding);
    if (!o)
        return;
    // The result file's lines, whole, with a machine's state names.
    for (const QStringList& record : ResultRecords(QString::fromStdString(o->qualityText),
                                                   QStrings(o->codes), QStrings(o->names)))
        for (const QString& line : record)
            out << line.toStdString() << '\n';
    if (r.comparison)
        PrintComparison(*r.comparison, *o, out);
}

void PrintJson(const FileReport& r, bool withCompare, std::ostream& out) {
    using Json = nlohmann::ordered_json;
    Json j;
    j["file"] = r.file;
    // The "file" value alone may not identify the file, because dump replaces bytes that are not
    // UTF-8. The extra key appears just for names where HexUnlessUtf8 gives a text.
    if (const auto hex = HexUnlessUtf8(r.file))
        j["file_hex"] = *hex;
    j["status"] = StatusName(r.status());
    const std::optional<std::string> message = r.message();
    // Both branches are wrapped in Json because the conditional operator needs one common type.
    j["message"] = message ? Json(OneLine(*message)) : Json(nullptr);
    Json states = Json::array();
    const Run* o = std::get_if<Run>(&r.encoding);
    if (o) {
        j["code_length"] = o->codeLen;
        j["states"] = StatesJson(o->codes, o->names);
        j["total_cost"] = o->totalCost;
        j["weight_sum"] = o->weightSum;
        j["quality"] = o->quality;
        j["quality_text"] = o->qualityText;
    } else {
        // The same keys as above in the same order, so a reader finds them whatever the outcome.
        // "states" is an empty array here rather than null, so it can still be looped over.
        j["code_length"] = nullptr;
        j["states"] = states;
        j["total_cost"] = nullptr;
        j["weight_sum"] = nullptr;
        j["quality"] = nullptr;
        j["quality_text"] = nullptr;
    }
    if (withCompare) {
        // Two levels of absence: "compare" is null when the report has no comparison, and inside
        // it the best codes, cost and bound are null when no search ran, with "nodes" 0 and
        // "best_is_optimal" false. Without withCompare the key is missing altogether. The loop
        // over the best codes reads o->codeLen, so a report with best codes must also hold a Run.
        if (const auto& c = r.comparison) {
            const auto& b = c->best;
            Json bestCodes = nullptr;
            if (b) {
                bestCodes = Json::array();
                for (uint32_t code : b->codes)
                    bestCodes.push_back(CodeText(code, o->codeLen));
            }
            j["compare"] = Json{{"greedy", c->greedyCost ? Json(*c->greedyCost) : Json(nullptr)},
                                {"greedy_filled", c->greedyFilled},
                                {"binary", c->binaryCost},
                                {"best", b ? Json(b->cost) : Json(nullptr)},
                                {"best_codes", bestCodes},
                                {"best_is_optimal", b && b->optimal},
                                {"lower_bound", b ? Json(b->lowerBound) : Json(nullptr)},
                                {"nodes", b ? b->nodes : 0},
                                {"stopped", b ? StopName(b->stop) : Json(nullptr)}};
        } else
            j["compare"] = nullptr;
    }
    // Names come from the user's files as bytes; never let one stop the output.
    out << j.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
}

nlohmann::ordered_json StatesJson(const std::vector<std::string>& codes,
                                  const std::vector<std::string>& names) {
    using Json = nlohmann::ordered_json;
    Json states = Json::array();
    // States are numbered from 1 while the vectors start at 0. names may be shorter than codes, or
    // empty for a table without state names, and the name is then null. "coded" depends on whether
    // ParseCode can read the code's text.
    for (std::size_t i = 0; i < codes.size(); ++i)
        states.push_back(Json{{"number", i + 1},
                              {"name", i < names.size() ? Json(names[i]) : Json(nullptr)},
                              {"code", codes[i]},
                              {"coded", ParseCode(codes[i]).has_value()}});
    return states;
}

void PrintStateNames(const std::vector<std::string>& names, std::ostream& out) {
    for (std::size_t i = 0; i < names.size(); ++i)
        out << i + 1 << ' ' << names[i] << '\n';
}

} // namespace tcoder::cli
