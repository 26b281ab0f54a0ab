// The search on several threads: the same minimum and the same solution as on one, on boards
// whose every pass is cut into subtrees; stopped on time or by a cancel with a bound that holds.
#include "solver/solver.h"

#include "random_board.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

namespace vessamire {
namespace {

using Cogs = std::vector<LevelCog>;
using Hearts = std::vector<LevelHeart>;

// Six overlapping cogs and a dozen hearts in their squares, scrambled by random clicks: deep
// enough that the passes have many subtrees.
Board scrambled(unsigned seed, int clicks) {
    std::mt19937 rnd(seed);
    Cogs cogs{{32, 32}, {48, 32}, {64, 40}, {40, 48}, {56, 56}, {40, 64}};
    Hearts hearts;
    for (int y = 20; y <= 76; y += 8)
        for (int x = 20; x <= 76; x += 8)
            if (rnd() % 4 == 0) hearts.push_back({x, y, 0});
    Board b(cogs, hearts, 0);
    for (int i = 0; i < clicks; ++i) b.click(static_cast<int>(rnd() % cogs.size()));
    return b;
}

void expectSame(const SolveResult& one, const SolveResult& many, const std::string& what) {
    EXPECT_EQ(many.status, one.status) << what;
    EXPECT_EQ(many.clicks, one.clicks) << what;
    EXPECT_EQ(many.lowerBound, one.lowerBound) << what;
    EXPECT_EQ(many.solution, one.solution) << what;
    EXPECT_EQ(many.reason, one.reason) << what;
}

void expectSolves(const Board& board, const SolveResult& r, const std::string& what) {
    ASSERT_EQ(r.status, SolveStatus::Solved) << what;
    Board b = board;
    for (int c : r.solution) b.click(c);
    EXPECT_TRUE(b.solved()) << what;
    EXPECT_EQ(static_cast<int>(r.solution.size()), r.clicks) << what;
}

struct Case {
    std::string name;
    Board board;
    uint64_t triplesAfter;
};

// Every pass shared out, on either table.
void expectAlikeOnAnyNumberOfThreads(const std::vector<Case>& boards) {
    for (const auto& [name, board, triplesAfter] : boards) {
        SolveOptions o;
        o.breadthFirstCap = 0;
        o.splitFrom = 0;
        o.triplesAfter = triplesAfter;
        const SolveResult one = solve(board, o);
        if (one.status == SolveStatus::Solved) expectSolves(board, one, name);
        for (auto [threads, striped] : {std::pair{2, false}, {3, false}, {8, false}, {8, true}}) {
            o.threads = threads;
            o.stripedTable = striped;
            expectSame(one, solve(board, o), name + " on " + std::to_string(threads) + (striped ? " threads, striped" : " threads"));
        }
    }
}

// Small boards of every flag, on the triples' sets from the start, and a 12-click board (0.1 M
// boards on the pair sets alone; the triples' tables would cost more than the search).
TEST(Parallel, SameMinimumAndSolutionOnAnyNumberOfThreads) {
    std::mt19937 rnd(97531);
    std::vector<Case> boards;
    for (int i = 0; i < 16; ++i) boards.push_back({"random " + std::to_string(i), solvertest::randomMirroredBoard(rnd), 0});
    boards.push_back({"scrambled 27", scrambled(27, 30), uint64_t(1) << 40});
    expectAlikeOnAnyNumberOfThreads(boards);
}

// 13 clicks, 0.6 M boards: many subtrees, and threads that meet in the table all the time.
// (Left out of the ThreadSanitizer run, where it takes minutes.)
TEST(Parallel, SameOnADeeperBoard) {
    const Board board = scrambled(22, 30);
    expectAlikeOnAnyNumberOfThreads({{"scrambled 22", board, uint64_t(1) << 40}});
    EXPECT_EQ(solve(board).clicks, 13);
}

TEST(Parallel, ADepthLimitIsTheSameProof) {
    const Board board = scrambled(5, 30);
    SolveOptions o;
    o.splitFrom = 0;
    const SolveResult full = solve(board, o);
    ASSERT_EQ(full.status, SolveStatus::Solved);
    o.depthLimit = full.clicks - 1;
    const SolveResult one = solve(board, o);
    EXPECT_EQ(one.status, SolveStatus::LimitReached);
    EXPECT_EQ(one.lowerBound, full.clicks);
    o.threads = 4;
    expectSame(one, solve(board, o), "depth limit");
}

// Stopped from outside, by a cancel or the clock, the bound reported still holds.
TEST(Parallel, ACancelOrTheClockStopsEveryThread) {
    const Board board = scrambled(6, 40);
    SolveOptions o;
    o.threads = 4;
    o.splitFrom = 0;
    const SolveResult full = solve(board, o);
    ASSERT_EQ(full.status, SolveStatus::Solved);

    std::atomic<bool> cancel{true};
    o.cancel = &cancel;
    SolveResult r = solve(board, o);
    EXPECT_EQ(r.status, SolveStatus::LimitReached);
    EXPECT_EQ(r.reason, "cancelled");
    EXPECT_LE(r.lowerBound, full.clicks);

    // Cancelled while the threads search.
    cancel = false;
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        cancel = true;
    });
    r = solve(board, o);
    stopper.join();
    EXPECT_LE(r.lowerBound, full.clicks);
    if (r.status == SolveStatus::LimitReached) {
        EXPECT_EQ(r.reason, "cancelled");
    } else {
        expectSame(full, r, "finished before the cancel");
    }

    o.cancel = nullptr;
    o.timeLimit = 1e-3;
    r = solve(board, o);
    EXPECT_LE(r.lowerBound, full.clicks);
    if (r.status == SolveStatus::LimitReached) {
        EXPECT_EQ(r.reason, "time limit reached");
    }
}

}  // namespace
}  // namespace vessamire
