#pragma once
// Admissible lower bounds for a region: exact tables over sets of two or three hearts (pattern
// databases), found by searching backwards from the boards where those hearts are upright.
// Hearts are alike, so one table serves every set of hearts from the same orbits.
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "solver/regions.h"

namespace vessamire::detail {

// Moves to upright for every joint state of hearts from the given orbits (2 or 3), indexed
// in mixed radix: ((s0 * R1) + s1) * R2 + s2.
struct PatternTable {
    std::vector<int> orbits;
    std::vector<uint8_t> d;
};

// One use of a table: the hearts whose states index it, in the table's orbit order.
struct Lookup {
    const uint8_t* d;
    int k[3];
    uint32_t r1, r2;  // radices of the second and third index (1 when absent)
    int size;
    int at(const uint16_t* s) const {
        size_t i = s[k[0]];
        i = i * r1 + (size > 1 ? s[k[1]] : 0);
        i = i * r2 + (size > 2 ? s[k[2]] : 0);
        return d[i];
    }
};

class Patterns {
public:
    explicit Patterns(const Region& rg) : m_rg(rg) {}

    // Adds a lookup for every pair of hearts whose table tells more than the hearts alone.
    // Returns false when two hearts can never be upright together (`never` names them), or
    // when the deadline passed first (`timedOut`).
    bool addPairs(std::pair<int, int>& never, std::chrono::steady_clock::time_point deadline, bool timed,
                  bool& timedOut);
    // Adds up to `most` triples of hearts, those most telling at the start first, whose table
    // fits the budget.
    void addTriples(int most);

    const std::vector<Lookup>& lookups() const { return m_lookups; }
    bool triples() const { return m_triples; }

private:
    const PatternTable& table(std::vector<int> hearts, Lookup& use);
    PatternTable build(const std::vector<int>& orbits) const;

    const Region& m_rg;
    std::map<std::vector<int>, PatternTable> m_tables;
    std::vector<Lookup> m_lookups;
    size_t m_cells = 0;
    bool m_triples = false;
};

}  // namespace vessamire::detail
