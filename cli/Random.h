// Random numbers that are the same on every system and with every compiler: SplitMix64, and
// every draw from it written out here, since the standard library's distributions and shuffle
// differ from one library to the next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace tcoder::cli {

class SplitMix64 {
public:
    explicit SplitMix64(uint64_t seed) : state_(seed) {}

    uint64_t Next() {
        uint64_t z = (state_ += 0x9e3779b97f4a7c15u);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
        return z ^ (z >> 31);
    }

    // Uniform in 0..bound-1: the values below 2^64 mod bound are drawn again, so that every
    // remainder is equally likely.
    uint64_t Below(uint64_t bound) {
        const uint64_t skip = (0 - bound) % bound;
        uint64_t x = Next();
        while (x < skip)
            x = Next();
        return x % bound;
    }

    // Uniform in lo..hi.
    int32_t Between(int32_t lo, int32_t hi) {
        return static_cast<int32_t>(lo + static_cast<int64_t>(Below(static_cast<uint64_t>(
                                             static_cast<int64_t>(hi) - lo + 1))));
    }

    // Uniform in [0, 1), exactly: 53 random bits.
    double Unit() { return static_cast<double>(Next() >> 11) * 0x1p-53; }

    // Fisher-Yates.
    template <class T> void Shuffle(std::vector<T>& v) {
        for (std::size_t i = v.size(); i > 1; --i)
            std::swap(v[i - 1], v[Below(i)]);
    }

private:
    uint64_t state_;
};

} // namespace tcoder::cli
