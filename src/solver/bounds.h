#pragma once
// Admissible lower bounds for a region: each heart's own distance to upright, and exact tables
// over pairs of hearts, both found by searching backwards from the upright states.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "solver/regions.h"

namespace vessamire::detail {

// Moves to upright for every state of heart k (kNever where there is none).
std::vector<uint8_t> heartDistances(const Region& rg, int k);

struct PairTable {
    int a, b, Rb;
    std::vector<uint8_t> d;
    int at(const uint16_t* s) const { return d[static_cast<size_t>(s[a]) * Rb + s[b]]; }
};

struct PairChoice {
    std::vector<PairTable> tables;  // the informative ones, most telling first
    std::string unsolvable;         // two hearts that can never be upright together, when not empty
    bool timedOut = false;
};

// Builds the pair tables that tell more than their hearts alone, within a memory budget.
PairChoice choosePairTables(const Region& rg, const Board& board, std::chrono::steady_clock::time_point deadline,
                            bool timed);

}  // namespace vessamire::detail
