// The right-click item: opens at the pointer, flips the switch when chosen,
// closes on any other press, and exists only off touch devices.
#include <gtest/gtest.h>

#include "audio/audio.h"
#include "widgets/context_menu.h"
#include "widgets/mute_menu.h"
#include "startup/dump.h"
#include "sound_game.h"

namespace vessamire::testing {
namespace {

// Each test drives a real game through its deliver calls, so start() has to come first: it
// launches the game these helpers reach through.
class ContextMenuTest : public SoundGame {
protected:
    void rightClick(double x, double y) {
        game->deliverMouseMove(x, y);
        MouseEvent e;
        e.x = x;
        e.y = y;
        e.button = 3;
        game->deliverRightClick(e);
    }
    // Returns whether the press reached the scene's polling.
    bool press(double x, double y) {
        // The pointer is moved first so that its position and the event's coordinates agree.
        game->deliverMouseMove(x, y);
        MouseEvent e;
        e.x = x;
        e.y = y;
        game->deliverMouseDown(e);
        // Read between press and release, so the answer is about this press alone. The frame run
        // afterwards lets a store flush asked for by the press reach the disk before a test looks
        // there.
        bool seen = game->input.mousePressed;
        game->deliverMouseUp(x, y);
        frames(1);
        return seen;
    }
    // Dereferences without a check, so it may be used only where the menu exists: on touch devices
    // contextMenu() is null.
    ContextMenu& menu() { return *MuteMenu::contextMenu(); }
    // Keeps the low 24 bits, so a pixel compares equal to a plain colour constant whatever its top
    // byte holds.
    Pixel at(int x, int y) { return game->screen.get(x, y) & 0xFFFFFF; }
    void draw() {
        game->render();
    }
};

TEST_F(ContextMenuTest, RightClickOpensTheItemAtThePointer) {
    start();
    ASSERT_NE(MuteMenu::contextMenu(), nullptr);
    EXPECT_FALSE(menu().isOpen());
    EXPECT_TRUE(dump::state(*game)["sound"]["contextMenu"].is_null());
    rightClick(20, 30);
    ASSERT_TRUE(menu().isOpen());
    EXPECT_EQ(menu().caption(), "Mute");
    EXPECT_EQ(menu().itemRect().x, 20);
    EXPECT_EQ(menu().itemRect().y, 30);
    EXPECT_GT(menu().itemRect().w, 4);
    EXPECT_GT(menu().itemRect().h, 4);
    EXPECT_EQ(dump::state(*game)["sound"]["contextMenu"], "Mute");
}

TEST_F(ContextMenuTest, ChoosingTheItemFlipsTheSwitchBothWays) {
    start();
    // The game starts unmuted, so the first pass mutes and the second unmutes. The caption names
    // what choosing would do next, hence "Unmute" while muted.
    for (bool muted : {true, false}) {
        rightClick(10, 10);
        auto r = menu().itemRect();
        EXPECT_FALSE(press(r.x + r.w / 2, r.y + r.h / 2)) << "the press is the menu's";
        EXPECT_EQ(Audio::mute(), muted);
        EXPECT_FALSE(menu().isOpen());
        EXPECT_EQ(disk("audio")["mute"], muted);
        EXPECT_EQ(menu().caption(), muted ? "Unmute" : "Mute");
    }
}

TEST_F(ContextMenuTest, PressElsewhereClosesWithoutChoosingAndIsSwallowed) {
    start();
    // Registered after start(), so it stands behind listeners added during launch; a count of 0
    // shows the press was stopped before reaching it.
    int laterListener = 0;
    game->mouseDownListeners.add([&](MouseEvent&) { ++laterListener; });
    rightClick(10, 10);
    auto r = menu().itemRect();
    EXPECT_FALSE(press(r.x + r.w + 5, r.y + r.h + 5));
    EXPECT_FALSE(menu().isOpen());
    EXPECT_FALSE(Audio::mute());
    EXPECT_EQ(laterListener, 0);
    // No store was given to start(), so a file here could only come from the switch being flipped.
    EXPECT_FALSE(onDisk("audio"));
    // With the menu closed, presses go through again.
    EXPECT_TRUE(press(r.x + 1, r.y + 1));
    EXPECT_EQ(laterListener, 1);
    EXPECT_FALSE(Audio::mute());
}

TEST_F(ContextMenuTest, StaysOnScreenNearTheBottomRightCorner) {
    start();
    // The last pixel on screen: an item wider than one pixel has to shift left and up to fit.
    rightClick(game->width() - 1, game->height() - 1);
    auto r = menu().itemRect();
    EXPECT_LE(r.x + r.w, game->width());
    EXPECT_LE(r.y + r.h, game->height());
    EXPECT_GE(r.x, 0);
    EXPECT_GE(r.y, 0);
}

TEST_F(ContextMenuTest, IsDrawnOverTheSceneAndLightsUpUnderThePointer) {
    start();
    rightClick(10, 10);
    auto r = menu().itemRect();
    // The right click left the pointer on the item's own corner, which would light it up, so it
    // moves off before the unlit colours are read.
    game->deliverMouseMove(r.x + r.w + 10, r.y + r.h + 10);
    draw();
    EXPECT_EQ(at(r.x, r.y), Main::GREY);
    EXPECT_EQ(at(r.x + 1, r.y + 1), Main::WHITE);
    game->deliverMouseMove(r.x + 1, r.y + 1);
    draw();
    EXPECT_EQ(at(r.x + 1, r.y + 1), Main::PINK);
    // Closed, it leaves the picture alone.
    press(r.x + r.w + 10, r.y + r.h + 10);
    draw();
    EXPECT_EQ(at(r.x + 1, r.y + 1), Main::BLACK);
}

TEST_F(ContextMenuTest, CaptionFollowsTheSwitchFromEverySource) {
    start("", R"({"mute": true})");
    EXPECT_EQ(menu().caption(), "Unmute");
    rightClick(10, 10);
    // The menu stays open through the key, as the dump below still reports a caption.
    key('M');
    EXPECT_EQ(menu().caption(), "Mute");
    EXPECT_EQ(dump::state(*game)["sound"]["contextMenu"], "Mute");
    Audio::toggleMute();
    EXPECT_EQ(menu().caption(), "Unmute");
}

TEST_F(ContextMenuTest, LosingTheFocusClosesIt) {
    start();
    rightClick(10, 10);
    focus(false);
    EXPECT_FALSE(menu().isOpen());
}

TEST_F(ContextMenuTest, EscapeClosesItAndGoesNoFurther) {
    start();
    rightClick(10, 10);
    // Built by hand rather than through key(), so that the consumed flag can be read after
    // delivery.
    KeyEvent e;
    e.code = Key::Escape;
    game->deliverKeyDown(e);
    EXPECT_FALSE(menu().isOpen());
    EXPECT_TRUE(e.consumed);
    EXPECT_FALSE(game->input.pressed(Key::Escape)) << "the scene's polling saw the key";
    frames(1);
    // Closed, it lets Escape by.
    KeyEvent again;
    again.code = Key::Escape;
    game->deliverKeyDown(again);
    EXPECT_FALSE(again.consumed);
}

TEST_F(ContextMenuTest, TouchDevicesHaveNone) {
    for (const char* maker : {"iOS", "Android"}) {
        SCOPED_TRACE(maker);
        start(maker);
        EXPECT_EQ(MuteMenu::contextMenu(), nullptr);
        rightClick(10, 10);
        auto s = dump::state(*game)["sound"];
        EXPECT_TRUE(s["contextMenu"].is_null());
        EXPECT_TRUE(s["menuItem"].is_null());
        EXPECT_TRUE(game->overlay.empty());
        // Ends this maker's game before the next pass. GoogleTest calls TearDown again after the
        // body, so it has to tolerate a second call.
        TearDown();
    }
}

}  // namespace
}  // namespace vessamire::testing
