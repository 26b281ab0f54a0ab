#pragma once
// A real game object on the headless host with a small scene of our own, driven
// frame by frame the way the host drives it: raw events between frames, then frame().
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/world.h"
#include "leveldata/level_data.h"
#include "leveldata/pack.h"
#include "frontend/button.h"
#include "platform/headless/headless_host.h"
#include "platform/options.h"
#include "startup/main.h"

namespace vessamire::testing {

// Resets the cursor each frame as every scene does, and can hold an overlay that
// the next press or key dismisses (the way a level's story card works).
class TestScene : public World {
public:
    std::string kind() const override { return "TestScene"; }
    void update() override {
        Engine::instance()->input.cursor = "auto";
        if (overlay && Main::anyInput()) overlay = false;
        World::update();
    }
    bool overlay = false;
};

// Asks the input questions during the entity update, where pieces ask them.
class Probe : public Entity {
public:
    void update() override {
        hover.push_back(Main::inputHover());
        click.push_back(Main::inputClick());
    }
    std::vector<bool> hover, click;
};

class GameTest : public ::testing::Test {
protected:
    // 480 by 400 gives a 120 by 100 logical screen at scale 4.
    // The mouse-down dispatch is attached while buttonTweak is on, as at start-up.
    void start(bool touch, int windowW = 480, int windowH = 400) { startWith(touch, !touch, windowW, windowH); }
    void startWith(bool touch, bool tweak, int windowW = 480, int windowH = 400) {
        // The old game must go before its host does.
        scene.reset();
        game.reset();
        host.reset();
        Main::resetStatics();
        Main::settings.packData = onePack();
        HostOptions o;
        o.headless = true;
        o.windowWidth = windowW;
        o.windowHeight = windowH;
        o.scriptedHttp = true;
        host = makeHost ? makeHost(o) : std::make_unique<HeadlessHost>(o);
        game = std::make_unique<Main>(*host);
        Main::touchscreen = touch;
        Main::buttonTweak = tweak;
        Main* g = game.get();
        g->keyDownListeners.add([g](KeyEvent& e) { g->extraKeyListener(e); });
        if (Main::buttonTweak) g->mouseDownListeners.add([g](MouseEvent& e) { g->extraMouseListener(e); });
        scene = std::make_shared<TestScene>();
        game->switchNow(scene);
    }
    void TearDown() override {
        scene.reset();
        game.reset();
        host.reset();
        Main::resetStatics();
        Main::settings = GameSettings{};
    }

    // These scenes need no levels, but the game object reads a pack at start-up.
    static std::string onePack() {
        Pack p;
        LevelCog cog{44, 44};
        LevelHeart heart{48, 48, 1};
        addLevel(p, writeLevelData({&cog, 1}, {&heart, 1}), 0, 1);
        return writePack(p);
    }

    std::shared_ptr<Button> addButton(int x, int y, Button::Source src, std::function<void()> cb = {},
                                      std::string help = "", bool disabled = false, bool noCamera = false,
                                      int margin = 0) {
        auto b = std::make_shared<Button>(x, y, std::move(src), std::move(cb), std::move(help), disabled,
                                          noCamera, margin);
        scene->add(b);
        scene->updateLists();
        return b;
    }
    // A plain 10 by 10 picture, so hit tests do not depend on the font.
    static std::shared_ptr<Image> square(int w = 10, int h = 10) {
        return std::make_shared<Image>(std::make_shared<Bitmap>(w, h, 0xFFFFFFFFu));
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
    void frames(int n = 1) {
        for (int i = 0; i < n; ++i) game->frame();
    }
    // Key down then up between frames; returns whether it was consumed.
    bool key(int code) {
        KeyEvent e;
        e.code = code;
        game->deliverKeyDown(e);
        KeyEvent up;
        up.code = code;
        game->deliverKeyUp(up);
        return e.consumed;
    }

    // Replaces the host, for platforms with other key tables.
    std::function<std::unique_ptr<HeadlessHost>(const HostOptions&)> makeHost;
    std::unique_ptr<HeadlessHost> host;
    std::unique_ptr<Main> game;
    std::shared_ptr<TestScene> scene;
};

}  // namespace vessamire::testing
