// The solver's board model against the game's own turns: random pack-like
// boards and random click sequences must leave every heart in the same place
// with the same orientation.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "puzzle_game.h"
#include "solver/board.h"

namespace vessamire::testing {
namespace {

struct RandomLevel {
    std::vector<LevelCog> cogs;
    std::vector<LevelHeart> hearts;
    int32_t flags = 0;
};

// Cogs on cell corners, hearts on cell centres, as in the pack. Mirror flags
// come with mirrored cogs often enough that partners are common.
RandomLevel randomLevel(std::mt19937& rng) {
    RandomLevel l;
    const int32_t flagChoices[] = {0, 0, kMirrorX, kMirrorY, kMirrorX | kMirrorY, kHalfSlowHack,
                                   kMirrorX | kHalfSlowHack, kMirrorX | kMirrorY | kHalfSlowHack, kStopSpinHack,
                                   kMirrorX | kStopSpinHack | kHalfSlowHack};
    l.flags = flagChoices[rng() % std::size(flagChoices)];
    std::set<std::pair<int, int>> cogAt, heartAt;
    auto addCog = [&](int i, int j) {
        if (i < 1 || i > 11 || j < 1 || j > 11 || !cogAt.insert({i, j}).second) return;
        l.cogs.push_back({8 * i, 8 * j});
    };
    const int n = 2 + static_cast<int>(rng() % 5);
    for (int k = 0; k < n; ++k) {
        int i = 1 + static_cast<int>(rng() % 11), j = 1 + static_cast<int>(rng() % 11);
        addCog(i, j);
        if ((l.flags & kMirrorX) && rng() % 3 != 0) addCog(12 - i, j);
        if ((l.flags & kMirrorY) && rng() % 3 != 0) addCog(i, 12 - j);
        if ((l.flags & kMirrorX) && (l.flags & kMirrorY) && rng() % 3 != 0) addCog(12 - i, 12 - j);
    }
    // Hearts mostly around the cogs, where turns reach them.
    const int m = 3 + static_cast<int>(rng() % 10);
    for (int k = 0; k < m; ++k) {
        const LevelCog& c = l.cogs[rng() % l.cogs.size()];
        int ci = static_cast<int>(c.x / 8) - 2 + static_cast<int>(rng() % 4);
        int cj = static_cast<int>(c.y / 8) - 2 + static_cast<int>(rng() % 4);
        if (ci < 0 || ci > 11 || cj < 0 || cj > 11 || !heartAt.insert({ci, cj}).second) continue;
        l.hearts.push_back({8 * ci + 4, 8 * cj + 4, static_cast<int32_t>(rng() % 4)});
    }
    return l;
}

class SolverAgreement : public PuzzleGame {
protected:
    void SetUp() override { start(); }

    struct Game {
        std::vector<std::shared_ptr<Cog>> cogs;
        std::vector<std::shared_ptr<Heart>> hearts;
    };
    Game build(const RandomLevel& l) {
        board = std::make_shared<BoardWorld>();
        game->switchNow(board);
        board->mirrorX = l.flags & kMirrorX;
        board->mirrorY = l.flags & kMirrorY;
        board->stopSpinHack = l.flags & kStopSpinHack;
        board->halfSlowHack = l.flags & kHalfSlowHack;
        Game g;
        for (auto& c : l.cogs) g.cogs.push_back(board->cog(static_cast<double>(c.x), static_cast<double>(c.y)));
        for (auto& h : l.hearts)
            g.hearts.push_back(board->heart(static_cast<double>(h.x), static_cast<double>(h.y), h.rot));
        return g;
    }
    bool anyTurning(const Game& g) const {
        return std::any_of(g.cogs.begin(), g.cogs.end(), [](auto& c) { return c->turning(); });
    }
    void settle(const Game& g) {
        for (int n = 0; n < 2000 && anyTurning(g); ++n) frames();
        ASSERT_FALSE(anyTurning(g));
    }
    static void expectSame(const Game& g, const Board& b, const std::string& what) {
        ASSERT_EQ(g.hearts.size(), b.hearts().size());
        for (size_t i = 0; i < g.hearts.size(); ++i) {
            SCOPED_TRACE(what + ", heart " + std::to_string(i));
            EXPECT_EQ(g.hearts[i]->x, static_cast<double>(b.hearts()[i].x));
            EXPECT_EQ(g.hearts[i]->y, static_cast<double>(b.hearts()[i].y));
            EXPECT_EQ(g.hearts[i]->rot, b.hearts()[i].rot);
        }
    }
};

// Each click waits for every turn it started, slow partners included.
TEST_F(SolverAgreement, ClicksOneAtATime) {
    std::mt19937 rng(20240601);
    for (int round = 0; round < 60; ++round) {
        RandomLevel l = randomLevel(rng);
        Game g = build(l);
        Board b(l.cogs, l.hearts, l.flags);
        const int clicks = 1 + static_cast<int>(rng() % 12);
        for (int k = 0; k < clicks; ++k) {
            const int cog = static_cast<int>(rng() % l.cogs.size());
            const bool undo = rng() % 4 == 0;
            ASSERT_TRUE(undo ? g.cogs[cog]->undo() : g.cogs[cog]->go());
            undo ? b.undo(cog) : b.click(cog);
            settle(g);
            expectSame(g, b, "round " + std::to_string(round) + " click " + std::to_string(k));
            if (HasFailure()) return;
        }
    }
}

// As the level's queue does: the next click starts as soon as the lock is free,
// while a slower partner may still be turning.
TEST_F(SolverAgreement, ClicksAsFastAsTheLockAllows) {
    std::mt19937 rng(777);
    for (int round = 0; round < 60; ++round) {
        RandomLevel l = randomLevel(rng);
        Game g = build(l);
        Board b(l.cogs, l.hearts, l.flags);
        const int clicks = 1 + static_cast<int>(rng() % 16);
        for (int k = 0; k < clicks; ++k) {
            const int cog = static_cast<int>(rng() % l.cogs.size());
            ASSERT_TRUE(g.cogs[cog]->go());
            b.click(cog);
            ASSERT_GT(framesUntilUnlocked(), 0);
        }
        settle(g);
        expectSame(g, b, "round " + std::to_string(round));
        if (HasFailure()) return;
    }
}

}  // namespace
}  // namespace vessamire::testing
