#pragma once
// The searches of one region: breadth-first over whole boards for regions small enough to
// list, and iterative deepening (IDA*) on the lower bounds with a transposition table that
// drops boards already seen in a pass and remembers the bounds learnt about them.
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

struct Entry {
    uint64_t k1 = 0, k2 = 0;
    uint32_t iter = 0;
    uint8_t g = 0, bound = 0;
};

class Search {
public:
    // `tick` hears the bound being searched and the boards expanded so far, now and then.
    Search(const Region& rg, const std::vector<PairTable>& pairs, Clock::time_point deadline, bool timed,
           std::function<void(int, uint64_t)> tick);

    // The largest lower bound the tables give for a board, stopping early once past `enough`.
    int heuristic(const uint16_t* s, int enough) const;

    enum class Outcome { Found, Exhausted, Deeper, Stopped };

    // Searches with bounds from `from` until found, proven impossible, past maxDepth, or out of
    // time; `bound` is the solution's length when found, else the bound proven.
    Outcome run(int from, int maxDepth, int& bound);

    const std::vector<int>& solution() const { return m_solution; }
    uint64_t expanded() const { return m_expanded; }

private:
    static constexpr int kInf = 1 << 20;
    static constexpr size_t kTableBits = 20;  // transposition table: 2^20 entries

    Entry& slot(uint64_t k1) { return m_table[k1 & ((size_t(1) << kTableBits) - 1)]; }
    void prepare(int maxDepth);
    int dfs(int g);
    void learn(uint64_t k1, uint64_t k2, int g, int best);

    const Region& m_rg;
    const std::vector<PairTable>& m_pairs;
    Clock::time_point m_deadline;
    bool m_timed;
    std::function<void(int, uint64_t)> m_tick;
    std::vector<uint64_t> m_z1, m_z2;
    std::vector<Entry> m_table;
    std::vector<uint16_t> m_states;
    std::vector<uint64_t> m_f1, m_f2;
    std::vector<int> m_path, m_solution;
    uint32_t m_iter = 0;
    int m_T = 0, m_foundDepth = 0;
    bool m_found = false, m_finiteCut = false, m_stopped = false;
    uint64_t m_expanded = 0;
};

}  // namespace vessamire::detail
