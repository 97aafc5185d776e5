#include "Automorphisms.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <utility>

namespace tcoder::cli {

namespace {

using Colours = std::vector<int>;

// Enough to find the automorphisms of any machine the search meets; past it a pathological
// graph keeps the orbits found so far, which only breaks fewer symmetries.
constexpr int StepsAllowed = 200000;

// Splits the colour classes of both sides alike, each vertex by its colour and the colours and
// weights of its edges, until no class splits; the colours are then 0, 1, ... False when the
// sides split differently: no automorphism maps the one colouring onto the other.
bool Refine(const WeightMatrix& w, Colours& left, Colours& right) {
    const std::size_t n = w.size();
    using Signature = std::pair<int, std::vector<std::pair<int, int64_t>>>;
    const auto signatures = [&](const Colours& colours) {
        std::vector<Signature> s(n);
        for (std::size_t v = 0; v < n; ++v) {
            s[v].first = colours[v];
            for (std::size_t u = 0; u < n; ++u)
                if (u != v && w[v][u] != 0)
                    s[v].second.emplace_back(colours[u], w[v][u]);
            std::sort(s[v].second.begin(), s[v].second.end());
        }
        return s;
    };
    std::size_t classes = 0;
    for (;;) {
        const std::vector<Signature> l = signatures(left);
        const std::vector<Signature> r = signatures(right);
        std::vector<Signature> sortedLeft = l;
        std::vector<Signature> sortedRight = r;
        std::sort(sortedLeft.begin(), sortedLeft.end());
        std::sort(sortedRight.begin(), sortedRight.end());
        if (sortedLeft != sortedRight)
            return false;
        sortedLeft.erase(std::unique(sortedLeft.begin(), sortedLeft.end()), sortedLeft.end());
        const auto colourOf = [&](const Signature& s) {
            return static_cast<int>(std::lower_bound(sortedLeft.begin(), sortedLeft.end(), s) -
                                    sortedLeft.begin());
        };
        for (std::size_t v = 0; v < n; ++v) {
            left[v] = colourOf(l[v]);
            right[v] = colourOf(r[v]);
        }
        if (sortedLeft.size() == classes)
            return true;
        classes = sortedLeft.size();
    }
}

// An automorphism that maps each vertex to one of the same colour: the colourings are refined,
// and while a class has several vertices its first one on the left is matched with each of
// the class on the right in turn.
std::optional<std::vector<int>> Match(const WeightMatrix& w, Colours left, Colours right,
                                      int& steps) {
    if (++steps > StepsAllowed || !Refine(w, left, right))
        return std::nullopt;
    const std::size_t n = w.size();
    std::vector<int> members(n, 0);
    for (int c : left)
        ++members[static_cast<std::size_t>(c)];
    std::size_t x = 0;
    while (x < n && members[static_cast<std::size_t>(left[x])] == 1)
        ++x;
    if (x == n) {
        std::vector<int> vertexOf(n);
        for (std::size_t u = 0; u < n; ++u)
            vertexOf[static_cast<std::size_t>(right[u])] = static_cast<int>(u);
        std::vector<int> image(n);
        for (std::size_t v = 0; v < n; ++v)
            image[v] = vertexOf[static_cast<std::size_t>(left[v])];
        for (std::size_t u = 0; u < n; ++u)
            for (std::size_t v = 0; v < n; ++v)
                if (w[u][v] !=
                    w[static_cast<std::size_t>(image[u])][static_cast<std::size_t>(image[v])])
                    return std::nullopt;
        return image;
    }
    for (std::size_t y = 0; y < n; ++y) {
        if (right[y] != left[x])
            continue;
        Colours l = left;
        Colours r = right;
        l[x] = r[y] = static_cast<int>(n); // a colour of their own
        if (auto image = Match(w, std::move(l), std::move(r), steps))
            return image;
    }
    return std::nullopt;
}

} // namespace

std::vector<std::vector<int>> StabiliserOrbits(const WeightMatrix& weights) {
    const std::size_t n = weights.size();
    std::vector<std::vector<int>> orbits(n);
    int steps = 0;
    // 0 for the vertices still free to move, 1 + i for vertex i, fixed.
    Colours fixed(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        std::vector<std::size_t> parent(n);
        std::iota(parent.begin(), parent.end(), std::size_t{0});
        const auto root = [&](std::size_t v) {
            while (parent[v] != v)
                v = parent[v] = parent[parent[v]];
            return v;
        };
        Colours base = fixed;
        Colours alike = fixed;
        Refine(weights, base, alike);
        for (std::size_t j = i + 1; j < n; ++j) {
            if (base[j] != base[i] || root(j) == root(i))
                continue;
            Colours l = base;
            Colours r = base;
            l[i] = r[j] = static_cast<int>(n);
            // What maps i to j fixes 0 .. i - 1; each of its cycles lies in one orbit.
            if (const auto image = Match(weights, std::move(l), std::move(r), steps))
                for (std::size_t v = 0; v < n; ++v)
                    parent[root(v)] = root(static_cast<std::size_t>((*image)[v]));
        }
        for (std::size_t j = i + 1; j < n; ++j)
            if (root(j) == root(i))
                orbits[i].push_back(static_cast<int>(j));
        fixed[i] = static_cast<int>(i) + 1;
    }
    return orbits;
}

} // namespace tcoder::cli
