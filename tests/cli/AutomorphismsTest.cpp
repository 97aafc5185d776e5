/*
 * Checks StabiliserOrbits against brute force on small weighted graphs. The expected orbits come
 * from trying every permutation of the vertices, which takes n! steps, so the graphs stay at nine
 * vertices or fewer. Random graphs get their symmetry by copying vertices and are then renumbered;
 * a second test takes regular graphs, where degree and weights alone tell no vertex from another.
 * Both compare whole vectors, so the order within an orbit counts as well as its members.
 */
#include "Automorphisms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <set>

namespace tcoder::cli {
namespace {

// Every permutation of the vertices that keeps every weight.
std::vector<std::vector<int>> EveryAutomorphism(const WeightMatrix& w) {
    const std::size_t n = w.size();
    std::vector<int> p(n);
    // Starts from the identity, the first permutation in order, so that next_permutation goes
    // through all n! of them before it returns false.
    std::iota(p.begin(), p.end(), 0);
    std::vector<std::vector<int>> found;
    do {
        bool keeps = true;
        for (std::size_t u = 0; u < n && keeps; ++u)
            for (std::size_t v = 0; v < n && keeps; ++v)
                keeps =
                    w[u][v] == w[static_cast<std::size_t>(p[u])][static_cast<std::size_t>(p[v])];
        if (keeps)
            found.push_back(p);
    } while (std::next_permutation(p.begin(), p.end()));
    return found;
}

// Entry i holds the vertices other than i that i can be mapped to while 0 to i - 1 stay in place.
// A triangle of equal weights gives {1, 2}, {2} and {}.
std::vector<std::vector<int>> OrbitsByEnumeration(const WeightMatrix& w) {
    const std::vector<std::vector<int>> all = EveryAutomorphism(w);
    std::vector<std::vector<int>> orbits(w.size());
    for (std::size_t i = 0; i < w.size(); ++i) {
        // The set drops images that several permutations share and gives the rest in ascending
        // order.
        std::set<int> images;
        for (const std::vector<int>& p : all) {
            bool fixes = true;
            for (std::size_t k = 0; k < i; ++k)
                fixes = fixes && p[k] == static_cast<int>(k);
            if (fixes && p[i] != static_cast<int>(i))
                images.insert(p[i]);
        }
        orbits[i].assign(images.begin(), images.end());
    }
    return orbits;
}

// A random graph with symmetry built in: some vertices copied with all their edges (twins,
// joined or not), some pairs copied as pairs, then the vertices numbered at random.
WeightMatrix SymmetricGraph(std::mt19937& rng, std::size_t base, std::size_t copies,
                            int64_t lightest) {
    // With a lightest weight below 1 the draw can also give 0, which is no edge.
    std::uniform_int_distribution<int64_t> weight(lightest, 3);
    std::bernoulli_distribution edge(0.5);
    std::vector<std::vector<int64_t>> w(base, std::vector<int64_t>(base, 0));
    for (std::size_t u = 0; u < base; ++u)
        for (std::size_t v = u + 1; v < base; ++v)
            if (edge(rng))
                w[u][v] = w[v][u] = weight(rng);
    const auto grow = [&] {
        for (auto& row : w)
            row.push_back(0);
        // The rows have their new column by now but their number is still the old one, hence the +
        // 1 that keeps the matrix square.
        w.emplace_back(w.size() + 1, 0);
    };
    for (std::size_t k = 0; k < copies; ++k) {
        const std::size_t n = w.size();
        const std::size_t u = std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
        // partner == n means none: on even rounds, or when u has no neighbour. Otherwise the last
        // neighbour found is taken.
        std::size_t partner = n;
        for (std::size_t v = 0; v < n && k % 2 == 1; ++v)
            if (v != u && w[u][v] != 0)
                partner = v;
        grow();
        // Since w[u][u] is 0, the copy n starts without an edge to u.
        for (std::size_t v = 0; v < n; ++v)
            w[n][v] = w[v][n] = w[u][v];
        if (partner != n) {
            // u and its partner copied as a pair: the copy of u goes with the copy of the
            // partner instead.
            grow();
            for (std::size_t v = 0; v < n; ++v)
                w[n + 1][v] = w[v][n + 1] = w[partner][v];
            // Both copies took over their originals' edges, the one between the pair included.
            // These cross edges go and the copies get that weight between themselves, so swapping
            // both at once keeps every weight while swapping one does not.
            w[n][partner] = w[partner][n] = 0;
            w[n + 1][u] = w[u][n + 1] = 0;
            w[n][n + 1] = w[n + 1][n] = w[u][partner];
        } else if (edge(rng)) {
            w[n][u] = w[u][n] = weight(rng); // twins joined by an edge of their own
        }
    }
    // Without this the copies would carry the highest numbers, and the orbits depend on the
    // numbering.
    std::vector<std::size_t> shuffle(w.size());
    std::iota(shuffle.begin(), shuffle.end(), std::size_t{0});
    std::shuffle(shuffle.begin(), shuffle.end(), rng);
    WeightMatrix out(w.size(), std::vector<int64_t>(w.size(), 0));
    for (std::size_t u = 0; u < w.size(); ++u)
        for (std::size_t v = 0; v < w.size(); ++v)
            out[shuffle[u]][shuffle[v]] = w[u][v];
    return out;
}

TEST(Automorphisms, OrbitsUnderTheStabilisersAgainstEveryPermutation) {
    struct Shape {
        std::size_t base, copies;
        int64_t lightest; // below 1: negative weights among the rest
    };
    // {3, 4, 1} can grow largest: its rounds add at most 1, 2, 1 and 2 vertices, which makes nine
    // and 362880 permutations.
    const Shape shapes[] = {{1, 0, 1}, {2, 1, 1}, {3, 2, 1},  {4, 2, -2}, {5, 2, 1},
                            {3, 4, 1}, {6, 1, 1}, {4, 3, -1}, {8, 0, 1}};
    std::mt19937 rng(23);
    for (const Shape& s : shapes)
        for (int round = 0; round < 6; ++round) {
            const WeightMatrix w = SymmetricGraph(rng, s.base, s.copies, s.lightest);
            SCOPED_TRACE(testing::Message()
                         << w.size() << " vertices from " << s.base << ", round " << round);
            const std::vector<std::vector<int>> orbits = StabiliserOrbits(w);
            EXPECT_EQ(orbits, OrbitsByEnumeration(w));
            // A copied vertex and its original are in one orbit.
            if (s.copies > 0) {
                // Guards against both sides agreeing on no symmetry at all.
                EXPECT_TRUE(std::any_of(orbits.begin(), orbits.end(),
                                        [](const auto& o) { return !o.empty(); }));
            }
        }
}

// Graphs whose vertices all look alike until one is fixed: cycles, a cube, two triangles.
TEST(Automorphisms, RegularGraphs) {
    const auto cycle = [](std::size_t n) {
        WeightMatrix w(n, std::vector<int64_t>(n, 0));
        for (std::size_t v = 0; v < n; ++v)
            w[v][(v + 1) % n] = w[(v + 1) % n][v] = 1;
        return w;
    };
    WeightMatrix cube(8, std::vector<int64_t>(8, 0));
    // Corners are three-bit numbers, joined where one bit differs; v ^ bit reaches each edge from
    // both ends, so the matrix comes out symmetric.
    for (std::size_t v = 0; v < 8; ++v)
        for (std::size_t bit = 1; bit < 8; bit <<= 1)
            cube[v][v ^ bit] = 1;
    WeightMatrix triangles(6, std::vector<int64_t>(6, 0));
    for (std::size_t v = 0; v < 6; ++v)
        for (std::size_t u = 0; u < 6; ++u)
            if (u != v && u / 3 == v / 3)
                triangles[u][v] = 2;
    for (const WeightMatrix& w : {cycle(5), cycle(6), cube, triangles})
        EXPECT_EQ(StabiliserOrbits(w), OrbitsByEnumeration(w)) << w.size() << " vertices";
}

} // namespace
} // namespace tcoder::cli
