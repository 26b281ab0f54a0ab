#pragma once
// A real game object on the headless host, with a small pack of our own and a
// board scene that gives the pieces what a level gives them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "engine/world.h"
#include "leveldata/level_data.h"
#include "leveldata/pack.h"
#include "platform/headless/headless_host.h"
#include "platform/options.h"
#include "puzzle/cog.h"
#include "puzzle/heart.h"
#include "puzzle/level.h"
#include "puzzle/puzzle_state.h"
#include "startup/main.h"

namespace vessamire::testing {

// Each frame, as a level does before its pieces update: hover and highlight start clear.
class BoardWorld : public World, public PuzzleState {
public:
    std::string kind() const override { return "BoardWorld"; }
    void update() override {
        Engine::instance()->input.cursor = "auto";
        for (auto& e : entities()) {
            if (auto* c = dynamic_cast<Cog*>(e.get())) c->over = false;
            if (auto* h = dynamic_cast<Heart*>(e.get())) h->highlight = false;
        }
        World::update();
    }
    std::shared_ptr<Cog> cog(double x, double y) {
        auto c = add(std::make_shared<Cog>(x, y));
        updateLists();
        return c;
    }
    std::shared_ptr<Heart> heart(double x, double y, int rot) {
        auto h = add(std::make_shared<Heart>(x, y, rot));
        updateLists();
        return h;
    }
};

inline std::string levelBytes(std::vector<LevelCog> cogs, std::vector<LevelHeart> hearts) {
    return writeLevelData(cogs, hearts);
}

class PuzzleGame : public ::testing::Test {
protected:
    // 480 by 400 gives a 120 by 100 logical screen at scale 4.
    void start(std::string pack = {}, std::string story = {}, int windowW = 480, int windowH = 400) {
        stop();
        Main::resetStatics();
        Main::settings = GameSettings{};
        Main::settings.packData = pack.empty() ? defaultPack() : pack;
        if (!story.empty()) Main::settings.storyData = story;
        HostOptions o;
        o.headless = true;
        o.windowWidth = windowW;
        o.windowHeight = windowH;
        o.scriptedHttp = true;
        host = std::make_unique<HeadlessHost>(o);
        game = std::make_unique<Main>(*host);
        game->setStageProperties();
        game->init();
        board = std::make_shared<BoardWorld>();
        game->switchNow(board);
    }
    void stop() {
        board.reset();
        if (game) game->switchNow(nullptr);
        game.reset();
        host.reset();
        Cog::rotating.reset();
    }
    void TearDown() override {
        stop();
        Main::resetStatics();
        Main::settings = GameSettings{};
        Level::levelPacks.clear();
    }

    static std::string defaultPack() {
        Pack p;
        addLevel(p, levelBytes({{48, 48}}, {{36, 36, 1}}), 0, 3);
        return writePack(p);
    }

    void frames(int n = 1) {
        for (int i = 0; i < n; ++i) game->frame();
    }
    // Frames until the turn lock is free; -1 if it never frees within `limit`.
    int framesUntilUnlocked(int limit = 1000) {
        for (int n = 1; n <= limit; ++n) {
            game->frame();
            if (!Cog::rotating) return n;
        }
        return -1;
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

    std::unique_ptr<HeadlessHost> host;
    std::unique_ptr<Main> game;
    std::shared_ptr<BoardWorld> board;
};

}  // namespace vessamire::testing
