#pragma once
// Admissible lower bounds for a region: exact tables over sets of hearts (pattern databases):
// pairs, triples, and groups of hearts with few states each, found by searching backwards from
// the boards where those hearts are upright. Hearts are alike, so one table serves every set
// of hearts from the same orbits.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "solver/large.h"
#include "solver/pool.h"
#include "solver/regions.h"

namespace vessamire::detail {

inline constexpr int kMostInTable = 8;  // hearts in one table

// Moves to upright for every joint state of hearts from the given orbits, indexed in mixed
// radix: ((s0 * R1) + s1) * R2 + ...
struct PatternTable {
    std::vector<int> orbits;
    std::vector<uint8_t> d;
};

// One use of a table: the hearts whose states index it, in the table's orbit order.
struct Lookup {
    const uint8_t* d;
    int size;
    int k[kMostInTable];
    uint32_t r[kMostInTable];    // radix of each index (the first is not used)
    uint16_t off[kMostInTable];  // taken from each state first: boards numbered across orbits
    int at(const uint16_t* s) const {
        size_t i = s[k[0]] - off[0];
        for (int j = 1; j < size; ++j) i = i * r[j] + (s[k[j]] - off[j]);
        return d[i];
    }
    bool holds(int heart) const { return std::find(k, k + size, heart) != k + size; }
};

// The triple tables of every three hearts at once, for one bound B: for each pair of heart
// states, the states of a third heart that put the three past B. A board is past B when any
// two of its hearts see a third in their set (that third may be one of the two: a triple with a
// state twice is the pair). Heart states are numbered across orbits (`Region::offsets`).
struct Conflicts {
    int G = 0, W = 0, levels = 0;  // states, words per set, bounds kept (past the last: its set)
    std::vector<uint64_t, LargeAllocator<uint64_t>> bits;  // bits[((B * G + a) * G + b) * W + word]
    const uint64_t* level(int B) const { return &bits[static_cast<size_t>(std::min(B, levels - 1)) * G * G * W]; }
    const uint64_t* set(int B, int a, int b) const { return level(B) + (static_cast<size_t>(a) * G + b) * W; }
};

// The pair tables of every two hearts at once, for one bound B: for each heart state, the
// states of a second heart that put the two past B (the state itself when one heart alone is).
// A board is past B when some heart sees another in its set.
struct PairSets {
    int G = 0, W = 0, levels = 0;
    std::vector<uint64_t> bits;  // bits[(B * G + a) * W + word]
    const uint64_t* level(int B) const { return &bits[static_cast<size_t>(std::min(B, levels - 1)) * G * W]; }
};

// When table building must stop; `timed` false means never.
struct Deadline {
    std::chrono::steady_clock::time_point at;
    bool timed = false;
    const std::atomic<bool>* cancel = nullptr;
    bool passed() const {
        return (timed && std::chrono::steady_clock::now() > at) || (cancel && cancel->load(std::memory_order_relaxed));
    }
};

class Patterns {
public:
    explicit Patterns(const Region& rg) : m_rg(rg), m_groupOf(rg.n, -1) {}

    // Tables built from now on are built on this many threads.
    void setThreads(int threads) { m_threads = threads; }

    // Puts hearts with few states together in tables of several hearts each.
    void addGroups();
    // Adds a lookup for every pair of hearts, outside a common group, whose table tells more
    // than the hearts alone.
    // Returns false when two hearts can never be upright together (`never` names them), or
    // when the deadline passed first (`timedOut`).
    bool addPairs(std::pair<int, int>& never, const Deadline& deadline, bool& timedOut);
    // Adds up to `most` triples of hearts, those most telling at the start first, whose table
    // fits the budget. False, with nothing added, when the deadline passed first.
    bool addTriples(int most, const Deadline& deadline);

    // The sets of every pair of orbits whose table was built, when they fit `bytes`.
    bool pairSets(PairSets& out, size_t bytes) const;
    // The conflict sets of every triple of orbits, when their tables and sets fit `bytes` and
    // are built before the deadline (`timedOut` says which stopped it).
    bool conflicts(Conflicts& out, size_t bytes, const Deadline& deadline, bool& timedOut);

    const std::vector<Lookup>& lookups() const { return m_lookups; }
    bool triples() const { return m_triples; }

private:
    const PatternTable& table(std::vector<int> hearts, Lookup& use);
    const PatternTable& orbitTable(const std::vector<int>& orbits);  // orbits sorted
    PatternTable build(const std::vector<int>& orbits, int threads) const;
    // Builds the tables of these sets of orbits (each sorted) that are not built yet; false when
    // the deadline passed first.
    bool buildAll(std::vector<std::vector<int>> wanted, const Deadline& deadline);

    const Region& m_rg;
    std::map<std::vector<int>, PatternTable> m_tables;
    std::vector<Lookup> m_lookups;
    std::vector<int> m_groupOf;  // per heart: its group, or -1
    size_t m_cells = 0;
    bool m_triples = false;
    int m_threads = 1;
};

}  // namespace vessamire::detail
