/*
 * Feeds raw bytes to the KISS2 reader through a string stream and holds the outcome to the
 * reader's contract. A Kiss2Error must name a line from 1 up and carry printable text, and it ends
 * the input; a machine must pass check before its rows are copied into a fresh Store and encoded,
 * since the copy relies on the counts being in range. A breach goes to broken, which aborts, while
 * a RunFailure from the encoding is accepted as an ordinary end.
 */
#include "Kiss2Fuzz.h"

#include "Kiss2.h"
#include "Math_1.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>

namespace tcoder::cli {

namespace {

[[noreturn]] void broken(const char* what) {
    std::fprintf(stderr, "contract broken: %s\n", what);
    std::abort();
}

// Text a terminal or a JSON line shows as it is: no control characters.
bool printable(const std::string& s) {
    // Bytes from 0x80 up pass, so UTF-8 names count as printable; without the cast they would be
    // negative, and refused, where char is signed.
    for (const char c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    return true;
}

void check(const Kiss2Machine& m) {
    const auto states = static_cast<int32_t>(m.names.size());
    if (states < 1 || states > MaxMachineStates)
        broken("state count");
    if (std::set<std::string>(m.names.begin(), m.names.end()).size() != m.names.size())
        broken("names are distinct");
    for (const std::string& name : m.names)
        if (name.empty() || !printable(name))
            broken("state names");
    if (m.rows.empty() || m.rows.size() > static_cast<std::size_t>(MaxRows))
        broken("row count");
    std::set<std::pair<int32_t, int32_t>> pairs;
    for (const TTransition& r : m.rows) {
        if (r.FromState < 1 || r.FromState > states || r.ToState < 1 || r.ToState > states)
            broken("state numbers");
        // emplace reports false for a pair already in the set, so a repeated transition must have
        // raised Weight instead of adding a second row.
        if (r.Weight < 1 || !pairs.emplace(r.FromState, r.ToState).second)
            broken("one row per pair, counted");
    }
    for (const Kiss2Note& n : m.notes)
        if (n.line < 1 || !printable(n.text))
            broken("notes");
}

class Discard : public ResultPresenter {
public:
    void ShowCodes(const std::vector<std::string>&, const std::string&) override {}
    void ReportUncoded() override {}
    void ShowResults() override {}
};

} // namespace

void FuzzKiss2(const uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    Kiss2Machine m;
    try {
        m = ParseKiss2(in);
    } catch (const Kiss2Error& e) {
        // A string stream does not fail, so every error has its line.
        if (e.line() < 1 || !printable(e.what()))
            broken("error line and text");
        return;
    }
    check(m);

    // As the tool loads it into a fresh store.
    auto store = std::make_unique<Store>();
    store->RowCount = static_cast<int32_t>(m.rows.size());
    // The table is filled from index 1: rows[0] goes to Table[1].
    for (int32_t i = 1; i <= store->RowCount; ++i)
        store->Table[i] = m.rows[static_cast<std::size_t>(i - 1)];
    store->StateCount = static_cast<int32_t>(m.names.size());
    CalcCodeLen(*store);
    Discard presenter;
    try {
        RunEncoding(*store, presenter, ",");
    } catch (const RunFailure&) {
    }
}

} // namespace tcoder::cli
