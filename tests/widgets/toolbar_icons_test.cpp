// The icon rows of the menu and the level: the side margin rule and the mute icons.
#include <gtest/gtest.h>

#include "audio/audio.h"
#include "widgets/toolbar_icons.h"
#include "test_game.h"

namespace vessamire::testing {
namespace {

TEST(ToolbarIconMargin, FollowsTheScreenWidthAndTouchMode) {
    struct Case {
        int width;
        bool touch;
        int margin;
    };
    const Case cases[] = {
        {120, false, 1}, {148, false, 1}, {149, false, 1}, {170, false, 1},
        {120, true, 2},  {148, true, 2},  {149, true, 3},  {170, true, 3},
        {171, false, 4}, {171, true, 4},  {180, false, 4}, {180, true, 4},
        {181, false, 5}, {181, true, 5},  {400, true, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + (c.touch ? " touch" : " desktop"));
        EXPECT_EQ(toolbarIconMargin(c.width, c.touch), c.margin);
    }
}

class MuteIconsTest : public GameTest {
protected:
    void SetUp() override { start(false); }
};

TEST_F(MuteIconsTest, OverlayStandsInFrontAndFollowsTheSwitch) {
    MuteIcons m = makeMuteIcons(2, -20, -21);
    EXPECT_EQ(m.button->normalLayer, -20);
    EXPECT_EQ(m.button->hoverLayer, -21);
    EXPECT_EQ(m.overlay->normalLayer, -21);
    EXPECT_EQ(m.overlay->hoverLayer, -22);
    EXPECT_EQ(m.button->width, m.overlay->width);  // the same margin on both
    EXPECT_EQ(m.overlay->helpText(), "Unmute");
    EXPECT_EQ(m.overlay->normalColor, Main::PINK);
    EXPECT_FALSE(m.overlay->visible);  // sound is on
    Audio::setMute(true);
    EXPECT_TRUE(m.overlay->visible);
    // A newer pair takes over the hand-over; the old overlay is left alone.
    MuteIcons next = makeMuteIcons(1, -15, -15);
    EXPECT_TRUE(next.overlay->visible);
    Audio::setMute(false);
    EXPECT_FALSE(next.overlay->visible);
    EXPECT_TRUE(m.overlay->visible);
}

}  // namespace
}  // namespace vessamire::testing
