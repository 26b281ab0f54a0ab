#pragma once
// The searches of one region: breadth-first over whole boards for regions small enough to
// list, and iterative deepening (IDA*) on the pattern tables for the rest.
//
// The deepening search never tries a click that an optimal solution can do without: the
// click that would complete a full cycle of one cog (its turn has order 4, or what its
// partners give it), or a click that commutes with the one before and would be taken
// before it in a fixed order. Which clicks a board may try therefore depends on the last
// clicks of its path, so the transposition table keys its entries by board and by that
// context: a bound learnt for a board under one context is never used under another, and
// every bound it keeps stays a proof.
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "solver/bounds.h"

namespace vessamire::detail {

using Clock = std::chrono::steady_clock;

enum class BfsOutcome { Found, Exhausted, TooBig };

// Lists boards until one is solved, all were seen, or more than `cap` would be needed.
BfsOutcome breadthFirst(const Region& rg, int cap, std::vector<int>& solution, uint64_t& expanded);

class Search {
public:
    // `tick` hears the bound being searched and the boards expanded so far, now and then.
    Search(const Region& rg, Clock::time_point deadline, bool timed, std::function<void(int, uint64_t)> tick);

    // The tables to consult; may change between runs.
    void setLookups(const std::vector<Lookup>& lookups);
    // Every pair of hearts through their sets; the pair look-ups, which they hold, are dropped
    // from those set before and after.
    void setPairSets(const PairSets* pairs);
    // Every triple of hearts through their conflict sets, in place of the pair sets; the pair and
    // triple look-ups, which they hold, are dropped from those set before and after.
    void setConflicts(const Conflicts* conflicts);

    // The largest lower bound the tables give for a board (each heart's state in its orbit),
    // stopping early once past `enough`.
    int heuristic(const uint16_t* local, int enough);

    enum class Outcome { Found, Exhausted, Deeper, Stopped, Budget };

    // Searches with bounds from `from` until found, proven impossible, past maxDepth, out of
    // time, or (with a budget) past `budget` boards expanded at the end of a pass; `bound`
    // is the solution's length when found, else the bound proven (the next to search).
    Outcome run(int from, int maxDepth, int& bound, uint64_t budget = 0);

    const std::vector<int>& solution() const { return m_solution; }
    uint64_t expanded() const { return m_expanded; }
    uint64_t generated() const { return m_generated; }

private:
    static constexpr int kInf = 1 << 20;

    // 16 bytes: the whole first key (so the table can grow), half of the second.
    struct Entry {
        uint64_t k1 = 0;
        uint32_t k2 = 0;
        uint16_t iter = 0;  // the pass that last saw it; 0 for an empty slot
        uint8_t g = 0, bound = 0;
    };

    void prepareMoves();
    void prepare(int maxDepth);
    int context(int last, int run) const { return last < 0 ? 0 : 1 + last * m_maxRun + (run - 1); }
    bool allowed(int last, int run, int m) const;
    Entry* probe(uint64_t k1, uint64_t k2);
    Entry& claim(uint64_t k1);
    void growTable();
    int bound(const uint16_t* s, int enough);
    int tableBound(int g, const uint16_t* s, int h);
    bool past(const uint16_t* s, int B);
    template <int W>
    bool pastIn(const uint16_t* s, int B);
    bool pairPast(const uint16_t* s, int B);
    template <int W>
    bool pairPastIn(const uint16_t* s, int B);
    bool anyPast(const uint16_t* s, int B) { return m_conflicts ? past(s, B) : pairPast(s, B); }
    int setLevels() const { return m_conflicts ? m_conflicts->levels : m_pairSets ? m_pairSets->levels : 0; }
    void dropHeld();
    int children(int g, const uint16_t* s, int last, int run);
    int dfs(int g, const uint16_t* s, uint64_t k1, uint64_t k2, int last, int run, int h1);
    void learn(uint64_t k1, uint64_t k2, int g, int best);

    const Region& m_rg;
    std::vector<Lookup> m_lookups;
    const Conflicts* m_conflicts = nullptr;
    const PairSets* m_pairSets = nullptr;
    std::vector<int> m_heartOrder;  // hearts, those whose set last found a board past first
    std::vector<uint64_t> m_held;   // the board's states as one set, past 512 states
    std::vector<std::pair<int, int>> m_pairs;  // pairs of hearts, those that last found a board past first
    Clock::time_point m_deadline;
    bool m_timed;
    std::function<void(int, uint64_t)> m_tick;

    // Tables over heart states numbered across orbits (`Region::offsets`).
    std::vector<int> m_offset;       // per orbit
    std::vector<uint16_t> m_next;    // m_next[x * M + m]
    std::vector<uint8_t> m_dist;     // moves to upright
    std::vector<uint64_t> m_z1, m_z2;  // key parts
    std::vector<uint16_t> m_start, m_scratch;
    std::vector<uint64_t> m_c1, m_c2;  // per context

    std::vector<int> m_order;        // clicks of one cog in a row that change nothing (0: none)
    std::vector<uint8_t> m_commute;  // m_commute[a * M + b]
    int m_maxRun = 1;

    std::vector<Entry> m_table;
    int m_tableBits = 0;
    uint64_t m_expandedAtGrowth = 0;

    // Per depth, up to M children of the board there: boards of n hearts, clicks, keys (out of
    // any context) and bounds from the hearts alone.
    std::vector<uint16_t> m_kids;
    std::vector<int> m_kidMove, m_kidH1;
    std::vector<uint64_t> m_kidK1, m_kidK2;
    std::vector<int> m_path, m_solution;
    uint16_t m_iter = 0;
    int m_T = 0, m_foundDepth = 0;
    bool m_found = false, m_finiteCut = false, m_stopped = false;
    uint64_t m_expanded = 0, m_generated = 0;
};

}  // namespace vessamire::detail
