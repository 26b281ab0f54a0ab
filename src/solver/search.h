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
//
// On several threads, a pass is cut into subtrees: the boards a few clicks below the start,
// in the order one thread would meet them, taken one after another by whichever thread is
// free. The threads share the transposition table, which learns a board only as its search
// is left: a board another thread is still searching is searched again rather than skipped,
// so each subtree's answer is exact. The solution kept is the one in the first subtree that
// holds one, the same the single thread finds, and a pass ends without one only once every
// subtree is done.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "solver/bounds.h"
#include "solver/large.h"
#include "solver/pool.h"

namespace vessamire::detail {

using Clock = std::chrono::steady_clock;

enum class BfsOutcome { Found, Exhausted, TooBig };

// Lists boards until one is solved, all were seen, or more than `cap` would be needed.
BfsOutcome breadthFirst(const Region& rg, int cap, std::vector<int>& solution, uint64_t& expanded);

inline constexpr int kMostThreads = 64;

// The transposition table, shared by the threads of a search. Each slot is two words written
// apart, the first the key folded with the second, so a slot half written by one thread while
// another reads it fails its key check and reads as empty. With `striped`, a lock per stripe
// of slots guards each read and write instead (kept to measure the two against each other).
class Table {
public:
    struct Entry {
        uint64_t k1 = 0;
        uint32_t check = 0;  // the top bits of the second key
        uint16_t iter = 0;   // the pass that last saw it; 0 for an empty slot
        uint8_t g = 0;      // the least depth it was left at in that pass
        uint8_t bound = 0;  // clicks it needs at least
    };
    static uint32_t checkOf(uint64_t k2) { return static_cast<uint32_t>(k2 >> 40); }

    explicit Table(int bits, bool striped);
    int bits() const { return m_bits; }
    // Whole-table changes, while no thread searches.
    void grow();
    void renumberPasses();

    void prefetch(uint64_t k1) const { __builtin_prefetch(&m_slots[k1 & m_mask]); }
    bool read(uint64_t k1, uint64_t k2, Entry& e) const;
    void write(const Entry& e);

private:
    struct Slot {
        std::atomic<uint64_t> a{0}, b{0};
    };
    struct Free {
        void operator()(Slot* p) const { freeLarge(p); }
    };
    using Slots = std::unique_ptr<Slot[], Free>;
    static Slots makeSlots(size_t n);
    static uint64_t pack(const Entry& e);
    static Entry unpack(uint64_t a, uint64_t b);
    void lock(size_t slot) const;
    void unlock(size_t slot) const;

    int m_bits;
    size_t m_mask;
    Slots m_slots;
    bool m_striped;
    mutable std::unique_ptr<std::atomic<bool>[]> m_locks;
};

class Search;

// One thread's walk: its own copies of the tables' consulting order (each moves the telling
// ones to the front as it goes), its boards per depth, its path and its counts. On cache lines
// of its own: its counts are written at every board, and another thread's walk beside it would
// lose its lines to them.
class alignas(64) Walker {
public:
    Walker(Search& search, int id);

    void setLookups(const std::vector<Lookup>& lookups);
    void setPairs(int n, bool halves);
    void prepare(int maxDepth);
    int bound(const uint16_t* s, int enough);
    int tableBound(int g, const uint16_t* s, int h);
    int children(int g, const uint16_t* s, int last, int run);
    int dfs(int g, const uint16_t* s, uint64_t k1, uint64_t k2, int last, int run, int h1);

    // The walk of one pass: what it met and how it ended.
    void startPass();
    void startTask(int task);
    bool found = false, halted = false, finiteCut = false;
    int foundDepth = 0;
    std::vector<int> path;
    uint64_t expanded = 0, generated = 0;
    uint64_t stored = 0;  // boards it wrote to the transposition table
    std::atomic<uint64_t> published{0};  // expanded, now and then, for the progress of the whole

    // Per depth, up to M children of the board there: boards of n hearts, clicks, keys (out of
    // any context) and bounds from the hearts alone.
    std::vector<uint16_t> kids;
    std::vector<int> kidMove, kidH1;
    std::vector<uint64_t> kidK1, kidK2;

private:
    bool past(const uint16_t* s, int B);
    template <int W>
    bool pastIn(const uint16_t* s, int B);
    bool pairPast(const uint16_t* s, int B);
    template <int W>
    bool pairPastIn(const uint16_t* s, int B);
    bool anyPast(const uint16_t* s, int B);
    void learn(uint64_t k1, uint64_t k2, int g, int best);
    void tick();

    Search& m_s;
    const int m_id;
    int m_task = 0;
    std::vector<Lookup> m_lookups;
    std::vector<int> m_heartOrder;  // hearts, those whose set last found a board past first
    std::vector<uint64_t> m_held;   // the board's states as one set, past 512 states
    std::vector<std::pair<int, int>> m_pairs;  // pairs of hearts, those that last found a board past first
    std::vector<const uint16_t*> m_rows;  // per heart, its row of the moves' table
};

class Search {
public:
    // `tick` hears the bound being searched and the boards expanded so far, now and then, on
    // the caller's thread. `cancel`, when given, stops the search as the deadline does.
    Search(const Region& rg, Clock::time_point deadline, bool timed, std::function<void(int, uint64_t)> tick,
           int threads = 1, bool striped = false, const std::atomic<bool>* cancel = nullptr);
    ~Search();

    // Boards the pass before must have expanded for a pass to be cut into subtrees.
    void setSplitFrom(uint64_t boards) { m_splitFrom = boards; }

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
    uint64_t expanded() const;
    uint64_t generated() const;
    int threads() const { return static_cast<int>(m_walkers.size()); }

private:
    friend class Walker;
    static constexpr int kInf = 1 << 20;

    // A board a few clicks below the start, searched as one subtree of a parallel pass.
    struct Task {
        int g, last, run, h1;
        uint64_t k1, k2;
        size_t at;  // its clicks and hearts in m_taskMoves, m_taskStates
    };

    void prepareMoves();
    int context(int last, int run) const { return last < 0 ? 0 : 1 + last * m_maxRun + (run - 1); }
    bool allowed(int last, int run, int m) const;
    bool haltedFor(int task) const {
        return m_stop.load(std::memory_order_relaxed) || task > m_firstFound.load(std::memory_order_relaxed);
    }
    bool pastDeadline() const;
    int setLevels() const { return m_conflicts ? m_conflicts->levels : m_pairSets ? m_pairSets->levels : 0; }
    void dropHeld();
    void updateWalkers();

    // One pass with bound m_T from the start board: on one thread, or cut into subtrees.
    int passAlone(const uint16_t* start, uint64_t k1, uint64_t k2, int h1, bool& found, bool& finiteCut);
    int passSplit(const uint16_t* start, uint64_t k1, uint64_t k2, int h1, bool& found, bool& finiteCut);
    int splitTasks(const uint16_t* start, uint64_t k1, uint64_t k2, int h1, bool& finiteCut);

    const Region& m_rg;
    std::vector<Lookup> m_lookups;
    const Conflicts* m_conflicts = nullptr;
    const PairSets* m_pairSets = nullptr;
    Clock::time_point m_deadline;
    bool m_timed;
    std::function<void(int, uint64_t)> m_tick;
    const std::atomic<bool>* m_cancel;

    // Tables over heart states numbered across orbits (`Region::offsets`).
    std::vector<int> m_offset;       // per orbit
    std::vector<uint16_t> m_next;    // m_next[x * M + m]
    std::vector<uint8_t> m_dist;     // moves to upright
    std::vector<uint64_t> m_z1, m_z2;  // key parts
    std::vector<uint16_t> m_start;
    std::vector<uint64_t> m_c1, m_c2;  // per context

    std::vector<int> m_order;        // clicks of one cog in a row that change nothing (0: none)
    std::vector<uint8_t> m_commute;  // m_commute[a * M + b]
    int m_maxRun = 1;

    Table m_table;
    uint64_t m_storedAtGrowth = 0;
    uint64_t m_lastPass = 0;  // boards the last pass expanded
    uint64_t m_splitFrom = 2000;

    std::vector<std::unique_ptr<Walker>> m_walkers;
    std::vector<Task> m_tasks;
    std::vector<int> m_taskMoves;
    std::vector<uint16_t> m_taskStates;
    alignas(64) std::atomic<size_t> m_nextTask{0};
    alignas(64) std::atomic<int> m_firstFound{kInf};  // the first subtree found to hold a solution
    std::atomic<bool> m_stop{false};                  // out of time, or cancelled
    std::mutex m_foundMutex;
    std::vector<int> m_foundPath;

    std::vector<int> m_solution;
    uint16_t m_iter = 0;
    int m_T = 0;
    int m_tabledClicks = 0;  // clicks a board leaves below it, at least, to be kept in the table
    bool m_stopped = false;
};

}  // namespace vessamire::detail
