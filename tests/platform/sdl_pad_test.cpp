// The game on the desktop host (SDL's dummy video driver) played with a pad SDL takes for
// a real one: plugged in while the game runs, it passes the intro, moves the menu's focus
// by the d-pad and by the stick, presses with A and goes back with B; pulled out while a
// direction is held, it leaves the focus where it was.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/sdl/sdl_host.h"
#include "startup/dump.h"
#include "startup/main.h"
#include "startup/preloader.h"
#include "support/temp_dir.h"
#include "support/virtual_pad.h"

namespace vessamire::testing {
namespace {

using nlohmann::json;

class SdlPad : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("SDL_VIDEODRIVER", "dummy", 0);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        // The dummy driver gives no window the keyboard focus, and without it SDL drops a
        // pad's presses; a desktop's focused window gets them.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        HostOptions o;
        o.windowWidth = 480;
        o.windowHeight = 400;
        o.dataDir = dir.file("data");
        Main::settings = GameSettings{};
        host = std::make_unique<SdlHost>(o, [](const std::string&) {});
        Preloader preloader(*host);
        while (!game) game.reset(static_cast<Main*>(preloader.frame().release()));
    }
    void TearDown() override {
        pad.reset();  // before the host: its SDL_Quit closes every joystick
        if (game) game->switchNow(nullptr);
        game.reset();
        host.reset();
        Main::settings = GameSettings{};
    }

    json frames(int n) {
        for (int i = 0; i < n; ++i) game->frame();
        return dump::state(*game);
    }
    json until(const std::string& what, const std::function<bool(const json&)>& done, int most = 300) {
        json d = dump::state(*game);
        for (int i = 0; i < most && !done(d); ++i) d = frames(1);
        EXPECT_TRUE(done(d)) << what << " within " << most << " frames";
        return d;
    }
    // Down for a frame, up for a frame.
    json tap(int button) {
        pad->button(button, true);
        frames(1);
        pad->button(button, false);
        return frames(1);
    }
    json tilt(int axis, Sint16 value) {
        pad->axis(axis, value);
        frames(1);
        pad->axis(axis, 0);
        return frames(1);
    }
    static std::string focusOn(const json& d) { return d["focus"]["on"].get<std::string>(); }
    static bool settled(const json& d) { return d["scene"] == "Menu" && !d["menu"]["tweenRunning"].get<bool>(); }

    TempDir dir;
    std::unique_ptr<SdlHost> host;
    std::unique_ptr<Main> game;
    std::unique_ptr<VirtualPad> pad;
};

TEST_F(SdlPad, APadPluggedInPlaysTheMenu) {
    json d = frames(31);
    ASSERT_EQ(d["scene"], "Intro");
    pad = std::make_unique<VirtualPad>();
    ASSERT_TRUE(pad->plugged());
    frames(1);  // the host opens it as the news comes
    tap(SDL_CONTROLLER_BUTTON_A);
    d = until("the menu", [](const json& d) { return d["scene"] == "Menu"; });
    d = frames(31);
    ASSERT_EQ(d["menu"]["page"], "main");
    EXPECT_FALSE(d["focus"]["shown"].get<bool>());

    d = tap(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    EXPECT_TRUE(d["focus"]["shown"].get<bool>()) << "the first push shows the focus";
    EXPECT_EQ(focusOn(d), "Play");
    d = tap(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    EXPECT_EQ(focusOn(d), "Daily level");
    d = tilt(SDL_CONTROLLER_AXIS_LEFTY, 32767);
    EXPECT_EQ(focusOn(d), "Level Select") << "the stick pushed down";
    d = tilt(SDL_CONTROLLER_AXIS_LEFTY, -32768);
    EXPECT_EQ(focusOn(d), "Daily level") << "the stick pushed up";
    d = tap(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    ASSERT_EQ(focusOn(d), "Level Select");

    tap(SDL_CONTROLLER_BUTTON_A);
    d = until("the level select page", [](const json& d) { return settled(d) && d["menu"]["page"] == "levelSelect"; });
    EXPECT_EQ(focusOn(d), "1");
    d = tilt(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    EXPECT_EQ(focusOn(d), "2") << "the stick pushed right";
    d = tap(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    EXPECT_EQ(focusOn(d), "1");

    tap(SDL_CONTROLLER_BUTTON_B);
    d = until("the main page again", [](const json& d) { return settled(d) && d["menu"]["page"] == "main"; });
    EXPECT_EQ(d["scene"], "Menu");
}

// Held, a direction repeats after a pause; pulled out mid-hold, the pad leaves the focus
// where the one push put it, for the d-pad and for the stick alike.
TEST_F(SdlPad, APadPulledOutWhileHeldLeavesTheFocusStill) {
    pad = std::make_unique<VirtualPad>();
    json d = frames(31);
    tap(SDL_CONTROLLER_BUTTON_A);
    until("the menu", [](const json& d) { return d["scene"] == "Menu"; });
    frames(31);
    d = tap(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    ASSERT_EQ(focusOn(d), "Play");
    const struct {
        const char* what;
        std::function<void()> hold;
    } holds[] = {
        {"the d-pad", [&] { pad->button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true); }},
        {"the stick", [&] { pad->axis(SDL_CONTROLLER_AXIS_LEFTY, 32767); }},
    };
    const int pastRepeats = Input::kRepeatDelay + 3 * Input::kRepeatEvery;
    for (const auto& h : holds) {
        SCOPED_TRACE(h.what);
        const std::string before = focusOn(dump::state(*game));
        h.hold();
        const std::string moved = focusOn(frames(1));
        EXPECT_NE(moved, before) << "the push moves the focus";
        pad->unplug();
        d = frames(pastRepeats);
        EXPECT_EQ(focusOn(d), moved) << "the focus kept moving after the pad went";
        EXPECT_EQ(d["scene"], "Menu");
        pad = std::make_unique<VirtualPad>();
        EXPECT_EQ(focusOn(frames(pastRepeats)), moved) << "plugged in again, it holds nothing";
    }
}

}  // namespace
}  // namespace vessamire::testing
