#pragma once
// A real game object on the headless host, in the test's own process, driven the
// way the host drives it: raw events between frames, then frame(). Each area's
// fixture derives from it and adds its own scene and checks.
// Tests link the target `vessamire_test_game`.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/headless/headless_host.h"
#include "platform/options.h"
#include "puzzle/cog.h"
#include "puzzle/level.h"
#include "startup/main.h"

namespace vessamire::testing {

// What a test game starts with.
struct GameSetup {
    std::string pack;                  // pack bytes, read at start-up
    std::optional<std::string> story;  // story bytes; none keeps the embedded story
    // 480 by 400 gives a 120 by 100 logical screen at scale 4.
    int windowWidth = 480, windowHeight = 400;
    std::optional<std::string> manufacturer;  // none: what the host reports by default
    std::string dataDir;                      // empty: a directory of the host's own
    // Runs setStageProperties() and init() as start-up does; off, the fixture
    // sets up what it needs of them itself.
    bool init = true;
};

class InProcessGame : public ::testing::Test {
protected:
    void TearDown() override { stop(); }

    // Ends any game still running, then starts a new one; the game itself starts
    // from a fresh GameState.
    void launch(const GameSetup& s) {
        stop();
        Main::settings = GameSettings{};
        Main::settings.packData = s.pack;
        Main::settings.storyData = s.story;
        HostOptions o;
        o.headless = true;
        o.scriptedHttp = true;  // the statistics client never reaches out
        o.windowWidth = s.windowWidth;
        o.windowHeight = s.windowHeight;
        o.manufacturer = s.manufacturer;
        o.dataDir = s.dataDir;
        host = makeHost ? makeHost(o) : std::make_unique<HeadlessHost>(o);
        game = std::make_unique<Main>(*host);
        if (s.init) {
            game->setStageProperties();
            game->init();
        }
    }

    // The scene ends while the game is whole and the game goes before its host.
    // Fixtures holding a scene drop it first.
    virtual void stop() {
        if (game) game->switchNow(nullptr);
        game.reset();
        host.reset();
    }

    void frames(int n = 1) {
        for (int i = 0; i < n; ++i) game->frame();
    }
    void move(double x, double y) { game->deliverMouseMove(x, y); }
    void press(double x, double y) {
        move(x, y);
        MouseEvent e;
        e.x = x;
        e.y = y;
        game->deliverMouseDown(e);
    }
    void release(double x, double y) { game->deliverMouseUp(x, y); }
    // Key down then up between frames; returns whether the down was consumed.
    bool key(int code) {
        KeyEvent down;
        down.code = code;
        game->deliverKeyDown(down);
        KeyEvent up;
        up.code = code;
        game->deliverKeyUp(up);
        return down.consumed;
    }
    void focus(bool on) {
        host->setFocus(on);
        game->deliverFocus(on);
    }

    // Replaces the host, for platforms that differ from the headless one.
    std::function<std::unique_ptr<HeadlessHost>(const HostOptions&)> makeHost;
    std::unique_ptr<HeadlessHost> host;
    std::unique_ptr<Main> game;
};

}  // namespace vessamire::testing
