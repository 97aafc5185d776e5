/*
 * Turns table rows into weighted undirected edges, prices a code assignment over those edges,
 * completes assignments that have gaps, and converts codes to and from 0/1 text. Edges name states
 * from 1 while code vectors are indexed from 0, hence the minus one at each lookup. FillUncoded
 * collects the coded neighbours of a state and lets CheapestFreeCode choose; both track used codes
 * in one 64-bit mask, bit c standing for code c.
 */
#include "CodedMachine.h"

#include "Math_1.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <utility>

namespace tcoder::cli {

std::vector<WeightedEdge> MergeUndirected(const std::vector<TTransition>& rows) {
    std::vector<WeightedEdge> edges;
    std::map<std::pair<int32_t, int32_t>, std::size_t> where;
    for (const TTransition& r : rows) {
        if (r.FromState == r.ToState)
            continue;
        const int32_t a = std::max(r.FromState, r.ToState);
        const int32_t b = std::min(r.FromState, r.ToState);
        // The map remembers where a pair's edge sits in the vector, so the order of first
        // appearance survives. Rows 1 to 2 of weight 3 and 2 to 1 of weight 4 share the key (2, 1)
        // and give one edge of weight 7.
        const auto [it, fresh] = where.try_emplace({a, b}, edges.size());
        if (fresh)
            edges.push_back({a, b, r.Weight});
        else
            edges[it->second].weight += r.Weight;
    }
    return edges;
}

int64_t SwitchingCost(const std::vector<WeightedEdge>& edges, const std::vector<uint32_t>& codes) {
    int64_t sum = 0;
    for (const WeightedEdge& e : edges) {
        // An edge to a state without an entry in codes throws std::out_of_range.
        const uint32_t x = codes.at(static_cast<std::size_t>(e.a - 1));
        const uint32_t y = codes.at(static_cast<std::size_t>(e.b - 1));
        sum += e.weight * CodeDistance(x, y);
    }
    return sum;
}

std::vector<uint32_t> BinaryCodes(int32_t states) {
    std::vector<uint32_t> codes;
    for (int32_t s = 0; s < states; ++s)
        codes.push_back(static_cast<uint32_t>(s));
    return codes;
}

uint32_t CheapestFreeCode(uint32_t codeCount, uint64_t taken,
                          const std::vector<CodedNeighbour>& neighbours) {
    std::optional<uint32_t> pick;
    int64_t least = 0;
    for (uint32_t c = 0; c < codeCount; ++c) {
        if ((taken >> c) & 1u)
            continue;
        int64_t cost = 0;
        for (const CodedNeighbour& n : neighbours)
            cost += n.weight * CodeDistance(c, n.code);
        // The strict comparison keeps the smaller code on a tie.
        if (!pick || cost < least) {
            pick = c;
            least = cost;
        }
    }
    if (!pick)
        throw std::logic_error("no free code");
    return *pick;
}

std::vector<uint32_t> FillUncoded(const Assignment& codes, int codeLen,
                                  const std::vector<WeightedEdge>& edges) {
    // Six bits give 64 codes, as many as the mask has bits; a longer code would shift past its
    // end.
    if (codeLen < 0 || codeLen > 6)
        throw std::invalid_argument("no code length for a mask of the codes");
    const uint32_t count = 1u << codeLen;
    if (codes.size() > count)
        throw std::invalid_argument("more states than codes");
    Assignment given = codes;
    uint64_t taken = 0;
    for (const auto& c : given) {
        if (c && *c >= count)
            throw std::invalid_argument("a code longer than the code length");
        if (c)
            taken |= uint64_t{1} << *c;
    }
    // Each pick counts as given for the states after it. With code length 2, state 1 coded 0 and
    // edges 2-1 of weight 5 and 3-2 of weight 1, state 2 gets 1 (cost 5, tied with 2), then state
    // 3 gets 3, one bit from 1.
    for (std::size_t s = 0; s < given.size(); ++s) {
        if (given[s])
            continue;
        const auto state = static_cast<int32_t>(s + 1);
        std::vector<CodedNeighbour> neighbours;
        for (const WeightedEdge& e : edges) {
            // Zero means the edge does not touch this state, as state numbers start at 1.
            const int32_t other = e.a == state ? e.b : e.b == state ? e.a : 0;
            if (other > 0 && given.at(static_cast<std::size_t>(other - 1)))
                neighbours.push_back({*given[static_cast<std::size_t>(other - 1)], e.weight});
        }
        const uint32_t pick = CheapestFreeCode(count, taken, neighbours);
        given[s] = pick;
        taken |= uint64_t{1} << pick;
    }
    std::vector<uint32_t> out;
    for (const auto& c : given)
        out.push_back(*c);
    return out;
}

std::optional<uint32_t> ParseCode(const std::string& text) {
    // At most 31 digits, so the shifts below never push a bit out of v.
    if (text.empty() || text.size() > 31)
        return std::nullopt;
    uint32_t v = 0;
    for (char c : text) {
        if (c != '0' && c != '1')
            return std::nullopt;
        v = (v << 1) | static_cast<uint32_t>(c - '0');
    }
    return v;
}

// Bits from codeLen upwards are dropped: code 5 at length 2 gives "01".
std::string CodeText(uint32_t code, int codeLen) {
    std::string s(static_cast<std::size_t>(codeLen), '0');
    for (int i = 0; i < codeLen; ++i)
        if ((code >> i) & 1u)
            s[static_cast<std::size_t>(codeLen - 1 - i)] = '1';
    return s;
}

// One gap makes the whole result nullopt; an empty assignment counts as complete.
std::optional<std::vector<uint32_t>> CompleteCodes(const Assignment& codes) {
    std::vector<uint32_t> values;
    for (const auto& c : codes) {
        if (!c)
            return std::nullopt;
        values.push_back(*c);
    }
    return values;
}

Assignment ParseCodes(const std::vector<std::string>& texts) {
    Assignment codes;
    for (const std::string& t : texts)
        codes.push_back(ParseCode(t));
    return codes;
}

std::vector<std::string> CodeTexts(const Assignment& codes, int codeLen) {
    std::vector<std::string> texts;
    for (const auto& c : codes)
        texts.push_back(c ? CodeText(*c, codeLen) : BlankCode(codeLen));
    return texts;
}

} // namespace tcoder::cli
