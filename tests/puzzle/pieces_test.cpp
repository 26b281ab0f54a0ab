// Cogs and hearts in a small board scene: turns, partners, speeds, the lock,
// hover and highlight, and what the cogs do once the board is solved.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <tuple>

#include "audio/audio.h"
#include "puzzle_game.h"

namespace vessamire::testing {
namespace {

// Each test starts from a fresh game through start(). The tests then place cogs and hearts by
// centre coordinates and step time with frames(), so every expected position follows from whole
// numbers.
class Pieces : public PuzzleGame {
protected:
    void SetUp() override { start(); }
};

struct Pos {
    double x, y;
};

// A plain turn covers 90 degrees in 16 frames, 5.625 degrees a frame, so stopping after 8 frames
// catches the hearts at exactly half way. Clockwise is negative in sprite angles, while rot counts
// clockwise quarter turns upwards.
TEST_F(Pieces, WorkedTurnMovesAndTurnsTheFourHearts) {
    auto cog = board->cog(48, 48);
    const Pos from[] = {{36, 36}, {60, 36}, {60, 60}, {36, 60}};
    // Each target is the next entry of from. With y growing downwards, a clockwise quarter turn
    // sends an offset (dx, dy) from the cog's centre to (-dy, dx): (-12, -12) becomes (12, -12),
    // so (36, 36) lands on (60, 36).
    const Pos to[] = {{60, 36}, {60, 60}, {36, 60}, {36, 36}};
    std::vector<std::shared_ptr<Heart>> hearts;
    for (auto p : from) hearts.push_back(board->heart(p.x, p.y, 0));

    ASSERT_TRUE(cog->go());
    // The lock is a static that holds the clicked cog itself and is empty again when that cog's
    // turn ends, so it also tells which cog was activated.
    EXPECT_EQ(Cog::rotating, cog);
    // During the turn the hearts stand at the centre, white, orientation unchanged.
    frames(8);
    for (auto& h : hearts) {
        EXPECT_EQ(h->x, 48);
        EXPECT_EQ(h->y, 48);
        EXPECT_EQ(h->rot, 0);
        EXPECT_EQ(h->sprite->color, Main::WHITE);
        EXPECT_NEAR(h->sprite->angle, -45, 1e-9);  // halfway, clockwise
    }
    EXPECT_NEAR(cog->sprite->angle, -45, 1e-9);
    frames(8);
    EXPECT_FALSE(Cog::rotating);
    for (size_t i = 0; i < hearts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(hearts[i]->x, to[i].x);
        EXPECT_EQ(hearts[i]->y, to[i].y);
        EXPECT_EQ(hearts[i]->rot, 1);
        // Once set down, a heart shows its orientation by its sprite frame and no longer by an
        // angle. Keeping the -90 as well would turn the picture twice.
        EXPECT_EQ(hearts[i]->sprite->angle, 0);
        EXPECT_EQ(hearts[i]->sprite->color, Main::WHITE);
        EXPECT_EQ(hearts[i]->sprite->frame(), 1);
    }
    // The cog keeps the angle it reached.
    EXPECT_EQ(cog->sprite->angle, -90);
}

// The direction -1 uses the reverse mapping, (dx, dy) to (dy, -dx): the offset (-12, -12) becomes
// (-12, 12), which is (36, 60). The orientation drops from 1 to 0, and a heart at 0 takes the pink
// tint instead of white.
TEST_F(Pieces, AnticlockwiseTurnAndUprightTint) {
    auto cog = board->cog(48, 48);
    auto h = board->heart(36, 36, 1);
    ASSERT_TRUE(cog->go(-1));
    // The helper steps the game until the lock clears and gives the number of frames that took, so
    // this both completes the turn and checks its length.
    EXPECT_EQ(framesUntilUnlocked(), 16);
    EXPECT_EQ(h->x, 36);
    EXPECT_EQ(h->y, 60);
    EXPECT_EQ(h->rot, 0);
    EXPECT_EQ(h->sprite->color, Main::PINK);
    EXPECT_EQ(cog->sprite->angle, 90);
}

// The offsets are deliberately uneven, such as (4, -4) and (-4, 12), so an error in one axis
// cannot cancel out by symmetry. Orientations must wrap as well: the heart that begins at 3 passes
// through 0, 1 and 2 before it returns to 3.
TEST_F(Pieces, FourClicksRestoreEveryHeart) {
    auto cog = board->cog(40, 40);
    struct H {
        double x, y;
        int rot;
    };
    const H start[] = {{28, 28, 0}, {44, 36, 1}, {52, 52, 2}, {36, 52, 3}, {28, 44, 1}};
    std::vector<std::shared_ptr<Heart>> hearts;
    for (auto s : start) hearts.push_back(board->heart(s.x, s.y, s.rot));
    auto outside = board->heart(60, 60, 2);  // 20 pixels off: not captured
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(cog->go());
        // Every turn has to run to its end before the next click, because go() returns false while
        // the lock is held.
        ASSERT_EQ(framesUntilUnlocked(), 16);
    }
    for (size_t i = 0; i < hearts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(hearts[i]->x, start[i].x);
        EXPECT_EQ(hearts[i]->y, start[i].y);
        EXPECT_EQ(hearts[i]->rot, start[i].rot);
    }
    EXPECT_EQ(outside->x, 60);
    EXPECT_EQ(outside->rot, 2);
}

// Reach is measured on each axis separately, and 16 itself counts. The corner (32, 32) is about
// 22.6 pixels away in a straight line and is still captured, while (68, 48) is out because a
// single axis is 20 off.
TEST_F(Pieces, CaptureSquareReachesSixteenPixels) {
    auto cog = board->cog(48, 48);
    struct Case {
        double x, y;
        bool captured;
    };
    const Case cases[] = {{32, 32, true}, {64, 64, true}, {64, 32, true}, {48, 64, true},
                          {68, 48, false}, {28, 48, false}, {48, 28, false}, {68, 68, false}};
    for (auto c : cases) board->heart(c.x, c.y, 0);
    auto got = cog->capturedHearts();
    // Comparing positions as exact doubles works here because they are small whole numbers and no
    // turn has moved the hearts. The set also leaves the order of capturedHearts() open.
    std::set<std::pair<double, double>> in;
    for (auto& h : got) in.insert({h->x, h->y});
    for (auto c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(in.count({c.x, c.y}) == 1, c.captured);
    }
}

// With no heart on the board, the length of the turn, the sound and the lock can come only from
// the cog, so none of them may depend on having captured something.
TEST_F(Pieces, EmptyCogStillTurnsPlaysAndHoldsTheLock) {
    auto cog = board->cog(48, 48);
    ASSERT_TRUE(cog->go());
    EXPECT_EQ(Cog::rotating, cog);
    EXPECT_GE(Audio::rotateChannel(), 0);  // the turning loop started
    EXPECT_EQ(Audio::v, 2);
    EXPECT_EQ(framesUntilUnlocked(), 16);
    EXPECT_EQ(cog->sprite->angle, -90);
}

TEST_F(Pieces, LockRefusesTurnsAndAddingACogReleasesIt) {
    auto a = board->cog(24, 24);
    auto b = board->cog(72, 72);
    auto h = board->heart(76, 76, 1);
    ASSERT_TRUE(a->go());
    // A refused click is dropped, not kept for later. The 20 frames below outlast the 16 of the
    // first turn, so a postponed turn of the second cog would show in its angle or in its heart's
    // orientation.
    EXPECT_FALSE(b->go());
    EXPECT_FALSE(b->turning());
    frames(20);
    EXPECT_EQ(h->rot, 1);
    EXPECT_EQ(b->sprite->angle, 0);

    ASSERT_TRUE(a->go());
    EXPECT_EQ(Cog::rotating, a);
    board->cog(48, 48);  // being added to a scene releases the lock
    EXPECT_FALSE(Cog::rotating);
    // The first cog has not finished its 16 frames here. The second can start only because the new
    // cog cleared the lock.
    EXPECT_TRUE(b->go());
}

// Frames of the activated cog's turn: 16 / speed.
struct LengthCase {
    const char* name;
    // Each flag cuts the speed to a quarter, and the cuts multiply: a click with both set runs at
    // 1/16, hence 16 * 16 = 256 frames. The halfSlow cut applies to the cog at x = 24 and not to
    // the one at 48.
    bool stopSpin, halfSlow;
    double x;
    // The kind sets the base speed: 1 for a click, 2 for undo and redo, 4 for an undo while
    // resetting. A resetting undo under stopSpin therefore runs at 4 / 4 = 1 and takes 16 frames
    // again.
    int kind;  // 0 click, 1 undo, 2 undo while resetting, 3 redo
    int frames;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// its type. Without it, a failing case would be printed as raw bytes.
void PrintTo(const LengthCase& c, std::ostream* os) { *os << c.name; }

class TurnLengths : public Pieces, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(TurnLengths, FramesOfTheActivatedTurn) {
    const LengthCase& c = GetParam();
    board->stopSpinHack = c.stopSpin;
    board->halfSlowHack = c.halfSlow;
    board->reseting = c.kind == 2;
    auto cog = board->cog(c.x, 48);
    // Undo and redo are called on a cog that has not turned before. Both still start a turn and
    // take the lock, so no click is needed to measure them.
    bool started = c.kind == 0 ? cog->go() : c.kind == 3 ? cog->redo() : cog->undo();
    ASSERT_TRUE(started);
    EXPECT_EQ(framesUntilUnlocked(), c.frames);
}

// The last argument turns each case's name into the test's name, so names must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, TurnLengths,
    ::testing::Values(LengthCase{"ClickPlain", false, false, 24, 0, 16},
                      LengthCase{"ClickStopSpin", true, false, 24, 0, 64},
                      LengthCase{"ClickHalfSlowLeft", false, true, 24, 0, 64},
                      LengthCase{"ClickHalfSlowRight", false, true, 48, 0, 16},
                      LengthCase{"ClickBoth", true, true, 24, 0, 256},
                      LengthCase{"UndoPlain", false, false, 24, 1, 8},
                      LengthCase{"UndoStopSpin", true, false, 24, 1, 32},
                      LengthCase{"UndoHalfSlowLeft", false, true, 24, 1, 32},
                      LengthCase{"UndoBoth", true, true, 24, 1, 128},
                      LengthCase{"ResetUndoPlain", false, false, 24, 2, 4},
                      LengthCase{"ResetUndoStopSpin", true, false, 24, 2, 16},
                      LengthCase{"ResetUndoHalfSlowLeft", false, true, 24, 2, 16},
                      LengthCase{"ResetUndoBoth", true, true, 24, 2, 64},
                      LengthCase{"RedoPlain", false, false, 24, 3, 8},
                      LengthCase{"RedoStopSpin", true, false, 24, 3, 32},
                      LengthCase{"RedoHalfSlowLeft", false, true, 24, 3, 32},
                      LengthCase{"RedoBoth", true, true, 24, 3, 128}),
    [](const auto& info) { return std::string(info.param.name); });

struct PartnerCase {
    const char* name;
    // A mirror flag reflects positions about 48 on its axis: with mirrorX a cog at x = 16 looks
    // for a partner at 96 - 16 = 80 in the same row.
    bool mirrorX, mirrorY;
    Pos clicked;
    std::vector<Pos> others;
    std::vector<Pos> partners;  // expected, in order
};

void PrintTo(const PartnerCase& c, std::ostream* os) { *os << c.name; }

class Partners : public Pieces, public ::testing::WithParamInterface<PartnerCase> {};

// Only the clicked cog is asked for its partners, and their order is part of the contract: first
// the cog mirrored in both axes, then the one in x, then the one in y.
TEST_P(Partners, FoundByPositionAndDistance) {
    const PartnerCase& c = GetParam();
    board->mirrorX = c.mirrorX;
    board->mirrorY = c.mirrorY;
    auto cog = board->cog(c.clicked.x, c.clicked.y);
    for (auto p : c.others) board->cog(p.x, p.y);
    auto got = cog->partners();
    // The sizes must match before the loop runs, since it indexes both lists with the same
    // counter.
    ASSERT_EQ(got.size(), c.partners.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i]->x, c.partners[i].x);
        EXPECT_EQ(got[i]->y, c.partners[i].y);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Mirrors, Partners,
    ::testing::Values(
        // On the centre line the mirror point is the cog itself.
        PartnerCase{"CentreLineHasNone", true, false, {48, 40}, {}, {}},
        // 16 pixels apart is too close.
        PartnerCase{"TooClose", true, false, {40, 40}, {{56, 40}}, {}},
        PartnerCase{"ThirtyTwoApart", true, false, {32, 40}, {{64, 40}}, {{64, 40}}},
        PartnerCase{"OtherRowIsNoPartner", true, false, {32, 40}, {{64, 48}}, {}},
        // The mirror point inside a cog's box is not enough: it must stand exactly there.
        PartnerCase{"NotExactlyOnThePoint", true, false, {16, 40}, {{84, 40}}, {}},
        PartnerCase{"MirrorY", false, true, {40, 16}, {{40, 80}}, {{40, 80}}},
        PartnerCase{"FlagOff", false, false, {16, 40}, {{80, 40}}, {}},
        PartnerCase{"LinkedThenXThenY", true, true, {16, 16}, {{80, 16}, {16, 80}, {80, 80}},
                    {{80, 80}, {80, 16}, {16, 80}}},
        // Both flags but y too close to the centre: no linked cog, only the one in x.
        PartnerCase{"BothFlagsNearCentreRow", true, true, {16, 44}, {{80, 44}, {80, 52}, {16, 52}}, {{80, 44}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Going through the clicked cog alone is enough to drive both: go() turns the partner in the
// opposite direction, and undo() on the same cog reverses the two together at double speed.
TEST_F(Pieces, MirroredPartnerTurnsTheOtherWayAndUndoReverses) {
    board->mirrorX = true;
    auto left = board->cog(16, 40);
    auto right = board->cog(80, 40);
    auto hl = board->heart(12, 36, 0);
    auto hr = board->heart(84, 36, 0);
    ASSERT_TRUE(left->go());
    EXPECT_EQ(Cog::rotating, left);
    EXPECT_TRUE(right->turning());
    EXPECT_EQ(framesUntilUnlocked(), 16);
    EXPECT_EQ(left->sprite->angle, -90);
    EXPECT_EQ(right->sprite->angle, 90);
    // Left heart went clockwise (up-left to up-right), the right one anticlockwise (up-right to up-left).
    EXPECT_EQ(hl->x, 20);
    EXPECT_EQ(hl->y, 36);
    EXPECT_EQ(hl->rot, 1);
    EXPECT_EQ(hr->x, 76);
    EXPECT_EQ(hr->y, 36);
    // An anticlockwise step from orientation 0 wraps to 3 and never gives -1.
    EXPECT_EQ(hr->rot, 3);

    ASSERT_TRUE(left->undo());
    EXPECT_EQ(framesUntilUnlocked(), 8);
    EXPECT_EQ(left->sprite->angle, 0);
    EXPECT_EQ(right->sprite->angle, 0);
    EXPECT_EQ(hl->x, 12);
    EXPECT_EQ(hl->rot, 0);
    EXPECT_EQ(hr->x, 84);
    EXPECT_EQ(hr->rot, 0);
}

// A reflection in one axis reverses the direction of a turn, and a second reflection restores it.
// So the diagonal cog turns with the clicked one, and the two single-axis partners turn against
// it.
TEST_F(Pieces, LinkedFourTurnInPairs) {
    board->mirrorX = board->mirrorY = true;
    auto a = board->cog(16, 16);
    auto b = board->cog(80, 16);
    auto c = board->cog(16, 80);
    auto d = board->cog(80, 80);
    ASSERT_TRUE(a->go());
    EXPECT_EQ(framesUntilUnlocked(), 16);
    EXPECT_EQ(a->sprite->angle, -90);
    EXPECT_EQ(d->sprite->angle, -90);
    EXPECT_EQ(b->sprite->angle, 90);
    EXPECT_EQ(c->sprite->angle, 90);
}

// The lock follows the clicked cog only. The right cog at x = 80 runs at full speed and frees the
// lock after 16 frames, while the left one at x = 16 needs 64.
TEST_F(Pieces, SlowPartnerOutlastsTheLock) {
    board->mirrorX = true;
    board->halfSlowHack = true;
    auto left = board->cog(16, 40);
    auto right = board->cog(80, 40);
    auto h = board->heart(12, 36, 0);
    ASSERT_TRUE(right->go());
    EXPECT_EQ(framesUntilUnlocked(), 16);  // the clicked cog's turn
    EXPECT_TRUE(left->turning());          // its partner at a quarter of the speed
    EXPECT_EQ(h->x, 16);                   // still carried
    // The 16 frames already run plus these 48 make the 64 of the quarter-speed turn.
    frames(48);
    EXPECT_FALSE(left->turning());
    EXPECT_EQ(h->x, 12);  // anticlockwise: up-left to down-left
    EXPECT_EQ(h->y, 44);
    EXPECT_EQ(h->rot, 3);
}

// Mid-turn a carried heart stands on its carrier's centre, but rests where the turn
// sets it down, turned as the turn leaves it: a slow partner's heart too.
TEST_F(Pieces, ACarriedHeartRestsWhereItsTurnSetsItDown) {
    board->mirrorX = true;
    board->halfSlowHack = true;
    auto left = board->cog(16, 40);
    auto right = board->cog(80, 40);
    auto l = board->heart(12, 36, 0);
    auto r = board->heart(76, 36, 1);
    auto still = board->heart(44, 84, 2);
    ASSERT_TRUE(right->go());
    // Four frames in, both cogs are still turning, so x and y of the carried hearts hold the
    // carriers' centres and only atRest() can tell where they will land.
    frames(4);
    ASSERT_EQ(r->x, 80);
    ASSERT_EQ(l->x, 16);
    struct Row {
        const char* what;
        std::shared_ptr<Heart> h;
        double x, y;
        int rot;
    };
    const std::vector<Row> rows{
        {"clockwise, the clicked cog's", r, 84, 36, 2},
        {"anticlockwise, the slow partner's", l, 12, 44, 3},
        {"at rest", still, 44, 84, 2},
    };
    // The two passes look at frames 4 and 24. By the second, the clicked cog has finished its 16
    // frames, but the slow partner is well short of its 64.
    for (int frame : {0, 20}) {
        if (frame) frames(frame);  // the lock is free again; the partner still turns
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.what) + " at frame " + std::to_string(frame));
            if (row.h == r && frame) continue;  // its turn is over
            const Heart::Rest at = row.h->atRest();
            EXPECT_EQ(at.x, row.x);
            EXPECT_EQ(at.y, row.y);
            EXPECT_EQ(at.rot, row.rot);
        }
    }
    ASSERT_TRUE(left->turning());
    // This brings the total to 4 + 20 + 48 = 72 frames, past the end of the slow turn, so the
    // positions promised by atRest() can be compared with the real ones.
    frames(48);
    EXPECT_EQ(l->x, 12);
    EXPECT_EQ(l->y, 44);
    EXPECT_EQ(r->x, 84);
    EXPECT_EQ(r->y, 36);
}

// A free lock does not mean that nothing is moving. A new turn must first complete the pending
// one, which puts the heart at (12, 44) with orientation 3, and then capture it from there.
// Capturing it mid-turn would take the carrier's centre as its position and lose its offset.
TEST_F(Pieces, ANewTurnFinishesASlowPartnersTurnOnTheSameHearts) {
    board->mirrorX = true;
    board->halfSlowHack = true;
    auto left = board->cog(16, 40);
    auto right = board->cog(80, 40);
    auto h = board->heart(12, 36, 0);
    ASSERT_TRUE(right->go());
    ASSERT_EQ(framesUntilUnlocked(), 16);
    ASSERT_TRUE(left->turning());
    // Clicking the slow cog itself while it still carries the heart.
    ASSERT_TRUE(left->go());
    // Far more than the 64 frames the slow cog needs, so both cogs have stopped whatever their
    // speed.
    frames(300);
    EXPECT_FALSE(left->turning());
    EXPECT_FALSE(right->turning());
    // Anticlockwise then clockwise: back where it began, on its cell centre.
    EXPECT_EQ(h->x, 12);
    EXPECT_EQ(h->y, 36);
    EXPECT_EQ(h->rot, 0);
}

// Hovering spreads over the partner and the hearts of both cogs, whereas the queue gets one entry.
// Queueing the partner too would turn the pair twice, since go() already carries the partner
// along.
TEST_F(Pieces, HoverLightsTheGroupAndAClickQueuesOnlyTheCogUnderThePointer) {
    board->mirrorX = true;
    auto left = board->cog(16, 40);
    auto right = board->cog(80, 40);
    auto middle = board->cog(48, 40);
    auto hl = board->heart(12, 36, 0);
    auto hr = board->heart(84, 44, 2);
    auto far = board->heart(48, 80, 0);
    move(80, 40);
    frames();
    EXPECT_TRUE(left->over);
    EXPECT_TRUE(right->over);
    EXPECT_FALSE(middle->over);
    EXPECT_TRUE(hl->highlight);
    EXPECT_TRUE(hr->highlight);
    EXPECT_FALSE(far->highlight);
    EXPECT_EQ(game->input.cursor, "button");
    // The highlight picks its colour when drawing: dark red for an upright heart, grey for a
    // turned one. The stored tint is left alone, so nothing has to be restored when the pointer
    // leaves.
    EXPECT_EQ(hl->drawnTint(), 0xA02020u);
    EXPECT_EQ(hr->drawnTint(), Main::GREY);
    EXPECT_EQ(hl->sprite->color, Main::PINK);  // stored tint unchanged
    EXPECT_EQ(far->drawnTint(), Main::PINK);

    press(80, 40);
    frames();
    ASSERT_EQ(board->actions.size(), 1u);
    EXPECT_EQ(board->actions.front().cog, right);
    release(80, 40);

    move(110, 90);
    frames();
    EXPECT_FALSE(left->over);
    EXPECT_FALSE(hl->highlight);
    EXPECT_EQ(game->input.cursor, "auto");
}

// Several cogs on one point share the pointer, the partner and the hearts, so their updates must
// agree within a frame. One cog must not clear or flip what another has just lit.
TEST_F(Pieces, CogsStackedOnOnePointLightAsOneFrameAfterFrame) {
    board->mirrorX = true;
    std::vector<std::shared_ptr<Cog>> stack;
    for (int i = 0; i < 3; ++i) stack.push_back(board->cog(80, 40));
    auto partner = board->cog(16, 40);
    auto hl = board->heart(12, 36, 0);
    auto hr = board->heart(84, 44, 2);
    // The first point is used twice to show that the light holds from frame to frame without
    // flicker. The last two entries check that it goes out and comes back.
    for (const auto& [x, y, lit] : {std::tuple{80, 40, true}, {80, 40, true}, {110, 90, false}, {80, 40, true}}) {
        move(x, y);
        frames();
        for (auto& c : stack) EXPECT_EQ(c->over, lit) << x << ", " << y;
        EXPECT_EQ(partner->over, lit);
        EXPECT_EQ(hl->highlight, lit);
        EXPECT_EQ(hr->highlight, lit);
    }
}

// The tint follows the turn and not the orientation to come: the heart goes from 3 to 0 but stays
// grey until it is set down. It lands at (60, 36), still within reach of the hovered cog, so it
// remains highlighted.
TEST_F(Pieces, HighlightedHeartInMidTurnIsGrey) {
    auto cog = board->cog(48, 48);
    auto h = board->heart(36, 36, 3);  // ends upright
    ASSERT_TRUE(cog->go());
    move(48, 48);
    frames(4);
    EXPECT_TRUE(h->highlight);
    EXPECT_EQ(h->drawnTint(), Main::GREY);
    ASSERT_EQ(framesUntilUnlocked(), 12);
    frames();
    EXPECT_EQ(h->rot, 0);
    EXPECT_EQ(h->drawnTint(), 0xA02020u);
}

// A solved board ignores the pointer and turns every cog without a click and without picking up
// hearts. At 5.625 degrees a frame, 64 frames give -360, and the angle is not wrapped back to 0.
TEST_F(Pieces, SolvedBoardSpinsItsCogs) {
    auto a = board->cog(24, 48);
    auto b = board->cog(72, 48);
    auto h = board->heart(20, 44, 0);
    board->gameOver = true;
    move(24, 48);
    frames(64);
    EXPECT_FALSE(a->over);
    EXPECT_EQ(a->sprite->color, Main::GREY);  // its resting colour, not the hover pink
    EXPECT_NEAR(a->sprite->angle, -360, 1e-9);
    EXPECT_NEAR(b->sprite->angle, -360, 1e-9);
    EXPECT_EQ(h->world(), board.get());
    EXPECT_FALSE(a->hack);
}

// Only the left cog stops and loses its heart. The right one spins at full speed despite the flag
// that slows clicks: 10 * 5.625 = 56.25 degrees.
TEST_F(Pieces, SolvedStopSpinBoardTakesTheLeftHeartsAway) {
    board->stopSpinHack = true;
    auto left = board->cog(24, 48);
    auto right = board->cog(72, 48);
    auto hl = board->heart(20, 44, 0);
    auto hr = board->heart(76, 52, 0);
    board->gameOver = true;
    frames(10);
    EXPECT_TRUE(left->hack);
    EXPECT_EQ(left->sprite->angle, 0);
    // The test's own shared pointer keeps the heart alive after it leaves the board, so it can
    // still be asked for its world.
    EXPECT_EQ(hl->world(), nullptr);
    EXPECT_EQ(hr->world(), board.get());
    EXPECT_FALSE(right->hack);
    EXPECT_NEAR(right->sprite->angle, -56.25, 1e-9);
}

// The sprite frame is the orientation, plus 4 during a beat: 0 becomes 4 and 2 becomes 6. The tint
// depends on the orientation alone and does not change with the beat.
TEST_F(Pieces, HeartFramesFollowTheBeat) {
    auto up = board->heart(12, 12, 0);
    auto turned = board->heart(28, 12, 2);
    frames();
    EXPECT_EQ(up->sprite->frame(), 0);
    EXPECT_EQ(turned->sprite->frame(), 2);
    board->beating = {true, false, true, false};
    frames();
    EXPECT_EQ(up->sprite->frame(), 4);
    EXPECT_EQ(turned->sprite->frame(), 6);
    EXPECT_EQ(up->sprite->color, Main::PINK);
    EXPECT_EQ(turned->sprite->color, Main::WHITE);
}

// An orientation of -1 asks the constructor for a random one, and the hearts need no board for
// that. If the four values are equally likely, the chance of missing one in 200 draws is below 1
// in 10^24.
TEST_F(Pieces, RandomOrientationCoversAllFour) {
    std::set<int> seen;
    for (int i = 0; i < 200; ++i) {
        Heart h(4, 4, -1);
        ASSERT_GE(h.rot, 0);
        ASSERT_LE(h.rot, 3);
        seen.insert(h.rot);
    }
    EXPECT_EQ(seen.size(), 4u);
}

// Positions are centres, so a 16-pixel cog at 40 spans 32 to 48, with the near edge inside and the
// far edge outside. The heart's box is 6 wide, which puts its left edge at 20 - 3 = 17.
TEST_F(Pieces, HitboxesAreCentred) {
    auto c = board->cog(40, 40);
    auto h = board->heart(20, 20, 0);
    EXPECT_TRUE(c->containsPoint(32, 32));
    EXPECT_FALSE(c->containsPoint(48, 40));
    EXPECT_EQ(h->left(), 17);
    EXPECT_EQ(h->top(), 17);
    EXPECT_EQ(h->width, 6);
    EXPECT_EQ(c->sprite->frame(), Cog::cogChoice);
    EXPECT_EQ(c->type, "cog");
    EXPECT_EQ(h->type, "heart");
}

}  // namespace
}  // namespace vessamire::testing

namespace vessamire::testing {
namespace {

// The two sprites overlap at the sampled pixel, so its colour shows which was drawn on top.
TEST_F(Pieces, HeartsAreDrawnInFrontOfCogs) {
    auto c = board->cog(72, 48);
    auto h = board->heart(76, 52, 0);
    frames();
    // Frame 0 of the heart fills its row 2 from column 1 to 6: scene (73..78, 50).
    uint32_t p = game->screen.get(75, 50) & 0xFFFFFF;
    EXPECT_EQ(p, Main::PINK) << std::hex << p;
    auto order = board->drawOrder();
    ASSERT_EQ(order.size(), 2u);
    // The draw order runs from back to front, so the last entry is the one that covers the others.
    EXPECT_EQ(order.back(), h.get());
}

}  // namespace
}  // namespace vessamire::testing
