// The search on every thread of the machine against the search on one, on every level of the
// shipped pack and of the benchmark set (bench/deep/): the same minimum, the same solution.
// A benchmark level records the minimum and the solution that one thread finds (its "best:"
// line and a comment, "# One thread's solution: (x, y) ..."), as one thread takes minutes on
// the deepest of them.
#include "solver/solver.h"

#include "leveldata/level_source.h"
#include "leveldata/pack.h"
#include "recorded_solution.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace vessamire {
namespace {

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

int everyCore() { return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }

TEST(SolverSets, EveryPackLevelAlikeOnOneThreadAndOnMany) {
    const Pack pack = readPack(readAll(VESSAMIRE_SHIPPED_PACK));
    ASSERT_GT(pack.levels.size(), 30u);
    for (size_t i = 0; i < pack.levels.size(); ++i) {
        const Board board = Board::fromLevelData(pack.levels[i], pack.special[i]);
        SolveOptions o;
        o.splitFrom = 0;  // every pass shared out, however small
        const SolveResult one = solve(board, o);
        if (one.status == SolveStatus::Solved) {
            EXPECT_EQ(one.clicks, pack.minClicksArray[i]) << "level " << i;
        }
        for (int threads : {4, everyCore()}) {
            o.threads = threads;
            const SolveResult many = solve(board, o);
            EXPECT_EQ(many.status, one.status) << "level " << i << " on " << threads;
            EXPECT_EQ(many.clicks, one.clicks) << "level " << i << " on " << threads;
            EXPECT_EQ(many.solution, one.solution) << "level " << i << " on " << threads;
        }
    }
}

TEST(SolverSets, EveryBenchLevelAsOnOneThread) {
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(VESSAMIRE_DEEP_LEVELS))
        if (e.path().extension() == ".level") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 10u);
    for (const auto& file : files) {
        const std::string name = file.filename().string();
        const std::string text = readAll(file.string());
        const LevelSource src = parseLevelSource(text, name);
        ASSERT_TRUE(src.best) << name;
        const Board board(src.cogs, src.hearts, src.flags);
        const std::vector<int> alone = recordedSolution(text, board).value_or(std::vector<int>{});
        ASSERT_EQ(static_cast<int>(alone.size()), *src.best) << name << ": no one-thread solution recorded";
        SolveOptions o;
        o.threads = everyCore();
        const SolveResult r = solve(board, o);
        ASSERT_EQ(r.status, SolveStatus::Solved) << name;
        EXPECT_EQ(r.clicks, *src.best) << name;
        EXPECT_EQ(r.solution, alone) << name;
        Board b = board;
        for (int c : r.solution) b.click(c);
        EXPECT_TRUE(b.solved()) << name;
    }
}

}  // namespace
}  // namespace vessamire
