#pragma once
// The optimal solver: the least number of clicks that makes every heart upright.
//
// The level is split into independent regions (hearts that no common click can reach),
// each region is searched on its own and the optima add up. A region is searched by
// iterative deepening (IDA*) with admissible lower bounds (each heart's own distance to
// upright, and exact tables over pairs and triples of hearts), clicks that an optimal
// solution never needs left out, and a transposition table that drops boards already seen
// and remembers the bounds learnt about them. Small regions are settled by breadth-first
// search instead. Every search is exhaustive below the answer, so the answer is a proof.
#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "solver/board.h"

namespace vessamire {

enum class SolveStatus {
    Solved,        // clicks is the minimum
    Unsolvable,    // no sequence of clicks makes every heart upright
    LimitReached,  // the time or depth limit (or a cancel) came first; lowerBound is what was proven
};

struct SolveProgress {
    int region = 0, regions = 0;  // region being searched, from 1
    int depth = 0;                // the bound being searched in that region
    int lowerBound = 0;           // proven for the whole level so far
    uint64_t expanded = 0;        // boards expanded so far
    double seconds = 0;
};

struct SolveOptions {
    double timeLimit = 0;  // seconds; 0 for none
    int depthLimit = 0;    // the most clicks to look for; 0 for none
    std::function<void(const SolveProgress&)> progress;  // called about once every progressEvery seconds
    double progressEvery = 1.0;
    // Regions with at most this many boards are settled by breadth-first search;
    // 0 sends every region to the deepening search.
    int breadthFirstCap = 20000;
    // Boards the deepening search expands on the pair tables before it also builds tables over
    // triples of hearts (they cost more to build and to consult, and pay off on deep regions);
    // 0 builds them at once.
    uint64_t triplesAfter = 500000;
    // Threads the deepening search shares its passes among; 0 for every core of the machine.
    // The minimum and the solution are the same on any number.
    int threads = 1;
    // A pass is shared among the threads once the pass before it expanded this many boards
    // (below it, waking them costs more than they save); 0 shares every pass.
    uint64_t splitFrom = 2000;
    // The shared transposition table guarded by striped locks in place of its lock-free slots
    // (slower; kept to measure the two).
    bool stripedTable = false;
    // When given, setting it stops the search as the time limit does.
    const std::atomic<bool>* cancel = nullptr;
};

struct RegionResult {
    std::vector<int> cogs;    // cogs whose clicks matter here (one per position)
    std::vector<int> hearts;  // hearts of the region
    SolveStatus status = SolveStatus::LimitReached;
    int clicks = 0, lowerBound = 0;
    std::vector<int> solution;  // cog indices
    uint64_t expanded = 0;      // boards whose clicks were tried
    uint64_t generated = 0;     // boards the deepening search made by a click
    double tableSeconds = 0;    // spent building its lower-bound tables
    bool reused = false;  // the same shape as an earlier region, moved over
};

struct SolveResult {
    SolveStatus status = SolveStatus::LimitReached;
    int clicks = 0;      // the minimum, when solved
    int lowerBound = 0;  // no solution has fewer clicks
    std::vector<int> solution;  // cog indices in click order
    uint64_t expanded = 0;      // boards whose clicks were tried
    uint64_t generated = 0;     // boards the deepening searches made by a click
    double seconds = 0;
    double tableSeconds = 0;    // the part of seconds spent building lower-bound tables
    std::string reason;  // why it is unsolvable, or which limit was reached
    std::vector<RegionResult> regions;
};

// Throws std::invalid_argument for orientations above 3, which have no meaning.
SolveResult solve(const Board& board, const SolveOptions& options = {});

// Undo turns a cog back (the game's go(-1)); where the squares of a cog and its partners overlap
// that is not always the exact reverse of the click, and a player could undo their way to boards
// that clicks alone never reach, below the proven count. Says where, or is empty when undo is exact.
std::string undoMismatch(const Board& board);

// Replaying clicks given as cog positions: the check of a reported solution.
struct ClickAt {
    int64_t x = 0, y = 0;
};
struct ReplayResult {
    bool ok = true;     // false when a click names no cog
    std::string error;  // which click, when not ok
    int clicks = 0;     // clicks applied
    std::vector<LevelHeart> hearts;
    bool solved = false;
};
ReplayResult replay(const Board& board, std::span<const ClickAt> clicks);

}  // namespace vessamire
