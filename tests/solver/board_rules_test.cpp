// The board's rules as the game (double positions) and the solver and server (whole pixels)
// use them: both must give the same answers.
#include "leveldata/board_rules.h"

#include <gtest/gtest.h>

namespace vessamire::rules {
namespace {

// A change of 1 takes an offset (dx, dy) from the cog to (-dy, dx). From (48, 48), the point (36,
// 36) is at (-12, -12) and goes to (12, -12), which is (60, 36). The cog's own centre stays where
// it is.
TEST(BoardRules, WorkedTurnAboutTheCentre) {
    struct Case {
        int64_t x, y;
        int change;
        Point<int64_t> to;
    };
    for (Case c : {Case{36, 36, 1, {60, 36}}, {60, 36, 1, {60, 60}}, {60, 60, 1, {36, 60}}, {36, 60, 1, {36, 36}},
                   {36, 36, -1, {36, 60}}, {48, 48, 1, {48, 48}}}) {
        EXPECT_EQ(turnedAbout<int64_t>(48, 48, c.x, c.y, c.change), c.to) << c.x << "," << c.y << " by " << c.change;
    }
    EXPECT_EQ(turnedRot(3, 1), 0);
    EXPECT_EQ(turnedRot(0, -1), 3);
    EXPECT_EQ(turnedRot(6, 1), 3);  // orientations above 3 are taken modulo 4
}

TEST(BoardRules, PartnersByFlagsInLookupOrder) {
    auto list = [](bool mx, bool my) {
        auto s = partnersFor(mx, my);
        return std::vector<Partner>(s.begin(), s.end());
    };
    EXPECT_TRUE(list(false, false).empty());
    EXPECT_EQ(list(true, false), std::vector<Partner>{Partner::MirroredX});
    EXPECT_EQ(list(false, true), std::vector<Partner>{Partner::MirroredY});
    // The order is part of the rule, since it is the order of lookup: the linked cog comes before
    // the two mirrored ones.
    EXPECT_EQ(list(true, true), (std::vector<Partner>{Partner::Linked, Partner::MirroredX, Partner::MirroredY}));
    // A linked cog turns the same way as the clicked one, a mirrored cog the opposite way.
    EXPECT_EQ(partnerChange(Partner::Linked, 1), 1);
    EXPECT_EQ(partnerChange(Partner::MirroredX, 1), -1);
    EXPECT_EQ(partnerChange(Partner::MirroredY, -1), 1);
}

// Every answer over a patch of the 4-pixel grid, in whole pixels and in doubles.
TEST(BoardRules, PixelsAndDoublesAgree) {
    for (int64_t cx = 0; cx <= kBoardPixels; cx += 8)
        for (int64_t cy = 0; cy <= kBoardPixels; cy += 8) {
            const double dx = static_cast<double>(cx), dy = static_cast<double>(cy);
            // Going 24 pixels out passes the edge of the capture square, so both answers occur,
            // and for cogs at the border it includes negative coordinates. Steps of 2 also test
            // points between the grid lines.
            for (int64_t hx = cx - 24; hx <= cx + 24; hx += 2)
                for (int64_t hy = cy - 24; hy <= cy + 24; hy += 2) {
                    const double fx = static_cast<double>(hx), fy = static_cast<double>(hy);
                    ASSERT_EQ(captures(cx, cy, hx, hy), captures(dx, dy, fx, fy)) << cx << "," << cy << " " << hx << "," << hy;
                    ASSERT_EQ(hitboxHolds(cx, cy, hx, hy), hitboxHolds(dx, dy, fx, fy));
                    Point<int64_t> i = turnedAbout(cx, cy, hx, hy, -1);
                    Point<double> d = turnedAbout(dx, dy, fx, fy, -1);
                    // Exact equality is right here, because whole numbers this small have exact
                    // doubles.
                    ASSERT_EQ(static_cast<double>(i.x), d.x);
                    ASSERT_EQ(static_cast<double>(i.y), d.y);
                }
            for (Partner p : partnersFor(true, true)) {
                // The mirror point is worked out once, in whole pixels, so the comparison is about
                // the distance rule alone.
                Point<int64_t> m = mirrorPoint(p, cx, cy);
                ASSERT_EQ(partners(p, cx, cy, m.x, m.y),
                          partners(p, dx, dy, static_cast<double>(m.x), static_cast<double>(m.y)));
            }
        }
}

TEST(BoardRules, PartnerDistance) {
    struct Case {
        Partner p;
        int64_t x, y;
        bool partnered;  // with the cog standing on its mirror point
    };
    // On the 96-pixel board x = 32 mirrors to 64, which is 32 apart and counts; x = 40 mirrors to
    // 56, only 16 apart, and does not. Linked cogs need the distance in both axes, so (16, 40)
    // fails on y alone.
    for (Case c : {Case{Partner::MirroredX, 32, 40, true}, {Partner::MirroredX, 40, 40, false},
                   {Partner::MirroredX, 48, 40, false}, {Partner::MirroredY, 40, 32, true},
                   {Partner::MirroredY, 40, 36, false}, {Partner::Linked, 16, 16, true},
                   {Partner::Linked, 16, 40, false}, {Partner::Linked, 40, 16, false}}) {
        Point<int64_t> m = mirrorPoint(c.p, c.x, c.y);
        EXPECT_EQ(partners(c.p, c.x, c.y, m.x, m.y), c.partnered) << c.x << "," << c.y;
        // Even 4 pixels off the mirror point is no partner.
        EXPECT_FALSE(partners(c.p, c.x, c.y, m.x + 4, m.y)) << "off the point";
    }
}

}  // namespace
}  // namespace vessamire::rules
