/*
 * Plays small boards and compares where the hearts end up. A click is resolved into a list of
 * turns, with partner cogs first and the clicked cog last, and each turn moves the hearts in that
 * cog's square and changes their orientation. The tests build up from one turn to the capture
 * square, the choice of partners and the order of turns, and end with undo on random boards.
 * Hearts keep their index throughout, so whole lists can be compared.
 */
#include "solver/board.h"

#include <gtest/gtest.h>

#include <random>

namespace vessamire {
namespace {

using Hearts = std::vector<LevelHeart>;

TEST(Board, WorkedTurn) {
    Board b({{48, 48}}, {{36, 36, 0}, {60, 36, 1}, {60, 60, 2}, {36, 60, 3}}, 0);
    b.click(0);
    EXPECT_EQ(b.hearts(), (Hearts{{60, 36, 1}, {60, 60, 2}, {36, 60, 3}, {36, 36, 0}}));

    // No click comes before this undo: it is simply a turn the other way, from (36, 36) to (36,
    // 60), with orientation 0 going to 3.
    Board back({{48, 48}}, {{36, 36, 0}}, 0);
    back.undo(0);
    EXPECT_EQ(back.hearts(), (Hearts{{36, 60, 3}}));
}

TEST(Board, CaptureSquareReachesSixteenPixelsEachWay) {
    struct Case {
        int64_t dx, dy;
        bool captured;
    };
    // Offsets on the 4-pixel grid are captured up to 16. Off the grid the edge lies further out:
    // 18 is still in and 19 is not.
    for (Case c : {Case{0, 0, true}, {16, 16, true}, {-16, 16, true}, {16, -16, true}, {20, 0, false},
                   {0, -20, false}, {4, 12, true}, {-12, -4, true}, {16, 20, false}, {18, 0, true}, {19, 0, false}}) {
        EXPECT_EQ(Board::captures({48, 48}, 48 + c.dx, 48 + c.dy), c.captured) << c.dx << "," << c.dy;
    }
}

TEST(Board, FourClicksBringEveryHeartBack) {
    // The heart on the cog's centre only changes orientation, and the one at (80, 80) is 32 pixels
    // away and never moves.
    Hearts start{{36, 36, 0}, {44, 52, 1}, {60, 60, 3}, {48, 48, 2}, {80, 80, 1}};
    Board b({{48, 48}}, start, 0);
    for (int i = 0; i < 4; ++i) b.click(0);
    EXPECT_EQ(b.hearts(), start);
}

TEST(Board, MirrorPartnersFollowTheDistanceRule) {
    struct Case {
        int64_t x;
        int64_t partnerX;  // -1: none
    };
    for (Case c : {Case{48, -1}, {40, -1}, {32, 64}, {16, 80}, {64, 32}}) {
        std::vector<LevelCog> cogs{{c.x, 40}};
        // The second cog stands exactly on the mirror point, so only the distance decides. A cog
        // at 48 is its own mirror and gets no second one.
        if (c.x != 48) cogs.push_back({96 - c.x, 40});
        Board b(cogs, {}, kMirrorX);
        auto p = b.mirroredCogX(0);
        if (c.partnerX < 0) {
            EXPECT_FALSE(p.has_value()) << c.x;
        } else {
            ASSERT_TRUE(p.has_value()) << c.x;
            EXPECT_EQ(b.cogs()[*p].x, c.partnerX);
        }
    }
}

TEST(Board, MirroredCogTurnsTheOtherWay) {
    Board b({{16, 40}, {80, 40}}, {{12, 36, 0}, {76, 36, 0}}, kMirrorX);
    EXPECT_EQ(b.turnsOf(0), (std::vector<Turn>{{1, -1}, {0, 1}}));
    b.click(0);
    EXPECT_EQ(b.hearts()[0], (LevelHeart{20, 36, 1}));  // clockwise about (16, 40)
    EXPECT_EQ(b.hearts()[1], (LevelHeart{76, 44, 3}));  // anticlockwise about (80, 40)
    b.undo(0);
    EXPECT_EQ(b.hearts(), (Hearts{{12, 36, 0}, {76, 36, 0}}));
    // Without the flag the other cog stays put.
    Board plain({{16, 40}, {80, 40}}, {{76, 36, 0}}, 0);
    plain.click(0);
    EXPECT_EQ(plain.hearts()[0], (LevelHeart{76, 36, 0}));
}

TEST(Board, LinkedFourTurnTogether) {
    Board b({{16, 16}, {80, 16}, {16, 80}, {80, 80}}, {}, kMirrorX | kMirrorY);
    // Each turn is a cog and a change: cog 3 is linked and turns along, cogs 1 and 2 are mirrored
    // and turn against it, and the clicked cog comes last.
    EXPECT_EQ(b.turnsOf(0), (std::vector<Turn>{{3, 1}, {1, -1}, {2, -1}, {0, 1}}));
    EXPECT_EQ(b.turnsOf(3), (std::vector<Turn>{{0, 1}, {2, -1}, {1, -1}, {3, 1}}));
    // Starting from -1 flips the change of every turn but keeps their order, partners first.
    EXPECT_EQ(b.turnsOf(0, -1), (std::vector<Turn>{{3, -1}, {1, 1}, {2, 1}, {0, -1}}));
    // mirrorY alone: only the cog across the horizontal line.
    Board y({{16, 16}, {80, 16}, {16, 80}, {80, 80}}, {}, kMirrorY);
    EXPECT_EQ(y.turnsOf(1), (std::vector<Turn>{{3, -1}, {1, 1}}));
}

TEST(Board, LinkedCogNeedsDistanceInBothAxes) {
    // (16, 40) and (80, 56) are 16 apart in y: not linked, while the mirror in x still counts.
    Board b({{16, 40}, {80, 56}, {80, 40}}, {}, kMirrorX | kMirrorY);
    EXPECT_FALSE(b.linkedCog(0).has_value());
    EXPECT_EQ(b.mirroredCogX(0), 2);
    EXPECT_FALSE(b.mirroredCogY(0).has_value());
}

TEST(Board, PartnerIsTheFirstCogWhoseHitboxHoldsTheMirrorPoint) {
    struct Case {
        // The search stops at the first cog whose hitbox holds the mirror point. If that cog does
        // not stand on the point itself there is no partner, even when a later cog does.
        std::vector<LevelCog> cogs;  // cog 0 at (32, 40); mirror point (64, 40)
        std::optional<int> partner;
    };
    std::vector<Case> cases{
        {{{32, 40}, {64, 40}}, 1},
        {{{32, 40}, {60, 40}, {64, 40}}, std::nullopt},  // (60, 40) holds the point and comes first
        {{{32, 40}, {64, 40}, {60, 40}}, 1},
        {{{32, 40}, {56, 40}, {64, 40}}, 2},  // the right edge is outside a hitbox
        {{{32, 40}, {72, 40}, {64, 40}}, std::nullopt},  // the left edge is inside
        {{{32, 40}, {64, 48}, {64, 40}}, std::nullopt},  // so is the top edge
        {{{32, 40}, {64, 32}, {64, 40}}, 2},  // and the bottom edge is not
        {{{32, 40}, {64, 40}, {64, 40}}, 1},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        Board b(cases[i].cogs, {}, kMirrorX);
        EXPECT_EQ(b.mirroredCogX(0), cases[i].partner) << "case " << i;
    }
}

// A heart in both squares goes with the partner, whose turn starts first.
TEST(Board, SharedHeartGoesWithThePartner) {
    // The heart is 16 pixels from both cogs. Clicking cog 0 lets cog 1 turn first, anticlockwise,
    // which takes the heart from (48, 40) to (64, 56) with orientation 3.
    Board b({{32, 40}, {64, 40}}, {{48, 40, 0}}, kMirrorX);
    b.click(0);
    EXPECT_EQ(b.hearts()[0], (LevelHeart{64, 56, 3}));
    Board other({{32, 40}, {64, 40}}, {{48, 40, 0}}, kMirrorX);
    other.click(1);
    EXPECT_EQ(other.hearts()[0], (LevelHeart{32, 24, 3}));
}

TEST(Board, RandomOrientationIsRefused) {
    // An orientation of -1 stands for a random one, and such a board has no fixed result to work
    // out.
    EXPECT_THROW(Board({}, {{4, 4, -1}}, 0), std::invalid_argument);
}

TEST(Board, FromLevelDataSnapsAndReadsShortData) {
    std::string data = writeLevelData(std::vector<LevelCog>{{49, 47}}, std::vector<LevelHeart>{{37, 35, 2}});
    // With its last character gone the only heart is incomplete and is dropped, while the cog is
    // kept and snapped from (49, 47) to (48, 48). A board without hearts counts as solved.
    Board b = Board::fromLevelData(data.substr(0, data.size() - 1), 0);
    EXPECT_EQ(b.cogs(), (std::vector<LevelCog>{{48, 48}}));
    EXPECT_TRUE(b.hearts().empty());
    EXPECT_TRUE(b.solved());
}

// Undo is the game's go(-1): for plain levels it takes a click back exactly.
TEST(Board, UndoRevertsClicksOnRandomBoards) {
    // The fixed seed gives the same boards on every run, so a trial number in a failure can be
    // reproduced.
    std::mt19937 rnd(7);
    for (int trial = 0; trial < 200; ++trial) {
        std::vector<LevelCog> cogs;
        for (int i = 0; i < 4; ++i) cogs.push_back({8 * (2 + int(rnd() % 9)), 8 * (2 + int(rnd() % 9))});
        Hearts hearts;
        for (int i = 0; i < 10; ++i) hearts.push_back({8 * int(rnd() % 12) + 4, 8 * int(rnd() % 12) + 4, int(rnd() % 4)});
        Board b(cogs, hearts, 0);
        std::vector<int> clicks;
        for (int i = 0; i < 8; ++i) clicks.push_back(int(rnd() % 4)), b.click(clicks.back());
        // The undo runs backwards because turns of cogs that share hearts do not commute.
        for (auto it = clicks.rbegin(); it != clicks.rend(); ++it) b.undo(*it);
        EXPECT_EQ(b.hearts(), hearts) << "trial " << trial;
    }
}

}  // namespace
}  // namespace vessamire
