#pragma once
// A real game object with a small scene of our own, built without init() so that
// each test chooses the platform flags.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/world.h"
#include "leveldata/level_data.h"
#include "leveldata/pack.h"
#include "widgets/button.h"
#include "support/in_process_game.h"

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

class GameTest : public InProcessGame {
protected:
    // The mouse-down dispatch is attached while buttonTweak is on, as at start-up.
    void start(bool touch, int windowW = 480, int windowH = 400) { startWith(touch, !touch, windowW, windowH); }
    // Builds the game without init(): the test picks the platform flags, and
    // only the key listener and the dispatch are attached, not the intro or sound.
    void startWith(bool touch, bool tweak, int windowW = 480, int windowH = 400) {
        GameSetup s;
        s.pack = onePack();
        s.windowWidth = windowW;
        s.windowHeight = windowH;
        s.init = false;
        launch(s);
        Main::touchscreen = touch;
        Main::buttonTweak = tweak;
        Main* g = game.get();
        g->keyDownListeners.add([g](KeyEvent& e) { g->extraKeyListener(e); });
        if (Main::buttonTweak) g->mouseDownListeners.add([g](MouseEvent& e) { g->extraMouseListener(e); });
        scene = std::make_shared<TestScene>();
        game->switchNow(scene);
    }
    void stop() override {
        scene.reset();
        InProcessGame::stop();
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

    std::shared_ptr<TestScene> scene;
};

}  // namespace vessamire::testing
