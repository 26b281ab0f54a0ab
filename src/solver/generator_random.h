#pragma once
// The generator's own random numbers: SplitMix64, integer arithmetic only, so a seed gives the
// same level with every compiler and standard library, the browser build included (the standard
// distributions may differ between libraries).
#include <cstdint>

namespace vessamire {

class GeneratorRandom {
public:
    explicit GeneratorRandom(uint64_t seed) : m_state(seed) {}

    uint64_t next() {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    // Uniform in [0, n) for n >= 1, by rejection so that no value is favoured.
    int below(int n) {
        const uint64_t range = static_cast<uint64_t>(n);
        const uint64_t limit = UINT64_MAX - UINT64_MAX % range;
        uint64_t v;
        do v = next();
        while (v >= limit);
        return static_cast<int>(v % range);
    }

    // Uniform in [lo, hi].
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }

private:
    uint64_t m_state;
};

}  // namespace vessamire
