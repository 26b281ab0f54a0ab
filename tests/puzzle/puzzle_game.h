#pragma once
// A real game object with a small pack of our own and a board scene that gives
// the pieces what a level gives them.
#include <memory>
#include <string>
#include <vector>

#include "engine/world.h"
#include "leveldata/level_data.h"
#include "leveldata/pack.h"
#include "puzzle/cog.h"
#include "puzzle/heart.h"
#include "puzzle/level.h"
#include "puzzle/puzzle_state.h"
#include "support/in_process_game.h"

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

class PuzzleGame : public InProcessGame {
protected:
    // No pack means defaultPack(); no story keeps the embedded one.
    void start(std::string pack = {}, std::string story = {}, int windowW = 480, int windowH = 400) {
        GameSetup s;
        s.pack = pack.empty() ? defaultPack() : pack;
        if (!story.empty()) s.story = story;
        s.windowWidth = windowW;
        s.windowHeight = windowH;
        launch(s);
        board = std::make_shared<BoardWorld>();
        game->switchNow(board);
    }
    void stop() override {
        board.reset();
        InProcessGame::stop();
    }

    static std::string defaultPack() {
        Pack p;
        addLevel(p, levelBytes({{48, 48}}, {{36, 36, 1}}), 0, 3);
        return writePack(p);
    }

    // Frames until the turn lock is free; -1 if it never frees within `limit`.
    int framesUntilUnlocked(int limit = 1000) {
        for (int n = 1; n <= limit; ++n) {
            game->frame();
            if (!Cog::rotating) return n;
        }
        return -1;
    }

    std::shared_ptr<BoardWorld> board;
};

}  // namespace vessamire::testing
