// The solved level's pink screen: once the gathered hearts hide everything
// behind them, the level draws a fill and what stands in front, and the
// picture is the one drawing every heart would give.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "assets/png.h"
#include "puzzle_game.h"
#include "startup/main.h"

namespace vessamire::testing {
namespace {

// Stands behind the hearts and counts the frames it is asked to draw.
class Witness : public Entity {
public:
    Witness() : Entity(40, 40, std::make_shared<RectGraphic>(8, 8, 0x00FF00)) { setLayer(0); }
    void render(Bitmap& target, Point camera) override {
        ++drawn;
        Entity::render(target, camera);
    }
    int drawn = 0;
};

class PinkScreen : public PuzzleGame {
protected:
    // A board already solved (every heart upright): it wins on its first frame.
    static std::string solvedPack() {
        std::vector<LevelHeart> hearts;
        for (int i = 0; i < 24; ++i) hearts.push_back({12 + 8 * (i % 6), 20 + 8 * (i / 6), 0});
        Pack p;
        addLevel(p, levelBytes({{32, 32}, {64, 64}}, hearts), 0, 1);
        return writePack(p);
    }

    std::shared_ptr<Level> solve(int windowW, int windowH) {
        start(solvedPack(), "\n", windowW, windowH);  // no story to dismiss
        auto level = std::make_shared<Level>(0, "normal");
        game->switchNow(level);
        witness = level->add(std::make_shared<Witness>());
        return level;
    }

    // The screen as the scene's plain drawing of every entity makes it.
    Bitmap everyEntityDrawn(Level& level) {
        Bitmap b(game->screen.width(), game->screen.height(), 0xFF000000u | (game->backgroundColor & 0xFFFFFF));
        level.World::render(b);
        return b;
    }

    std::shared_ptr<Witness> witness;
};

struct ScreenSize {
    int windowW, windowH;
};

class PinkScreenSizes : public PinkScreen, public ::testing::WithParamInterface<ScreenSize> {};

TEST_P(PinkScreenSizes, GrownHeartsGiveTheSamePictureAtTheCostOfAFill) {
    auto level = solve(GetParam().windowW, GetParam().windowH);
    frames(149 + 30);  // half way through the growth: drawn as it is
    EXPECT_TRUE(level->gameOver);
    int before = witness->drawn;
    frames(5);
    EXPECT_EQ(witness->drawn, before + 5);
    frames(30);  // grown, and still for a frame
    before = witness->drawn;
    frames(10);
    EXPECT_EQ(witness->drawn, before) << "what the hearts hide is not drawn";

    const Bitmap& shown = game->screen;
    Bitmap plain = everyEntityDrawn(*level);
    int pink = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            ASSERT_EQ(shown.get(x, y), plain.get(x, y)) << "pixel " << x << ", " << y;
            pink += shown.get(x, y) == (0xFF000000u | Main::PINK);
        }
    // Pink all around what stands in front: the panel, the label and the menu and mute buttons.
    EXPECT_GT(pink, shown.width() * shown.height() * 2 / 5);
    // Nothing behind the hearts shows anywhere (the toolbar, the counter): with what
    // stands in front of them taken away, the screen is pink from edge to edge.
    const int heartLayer = level->hearts().front()->layer();
    std::vector<Entity*> front;
    for (Entity* e : level->drawOrder())
        if (e->layer() < heartLayer && e->visible) front.push_back(e);
    for (Entity* e : front) e->visible = false;
    Bitmap behind = everyEntityDrawn(*level);
    for (Entity* e : front) e->visible = true;
    for (int y = 0; y < behind.height(); ++y)
        for (int x = 0; x < behind.width(); ++x)
            ASSERT_EQ(behind.get(x, y), 0xFF000000u | Main::PINK) << "behind the hearts at " << x << ", " << y;
    if (const char* dir = std::getenv("VESSAMIRE_SHOT_DIR"))
        assets::writePng(std::string(dir) + "/pink-" + std::to_string(shown.width()) + "x" +
                             std::to_string(shown.height()) + ".png",
                         shown.width(), shown.height(), shown.data(), 4);
}

// Wide, and tall as a phone held upright or taller still: the grown heart covers each.
INSTANTIATE_TEST_SUITE_P(Sizes, PinkScreenSizes,
                         ::testing::Values(ScreenSize{480, 400}, ScreenSize{800, 480}, ScreenSize{480, 1600},
                                           ScreenSize{720, 1000}, ScreenSize{780, 1692}, ScreenSize{846, 390}));

// A heart moved after the screen was covered takes the cover away at once.
TEST_F(PinkScreen, ACoverEndsWhenTheFrontHeartMoves) {
    auto level = solve(480, 400);
    frames(149 + 70);
    int before = witness->drawn;
    frames(2);
    ASSERT_EQ(witness->drawn, before);
    auto hearts = level->hearts();
    for (auto& h : hearts) h->x += 200;  // every heart off to the side
    frames(1);
    EXPECT_EQ(witness->drawn, before + 1);
    Bitmap plain = everyEntityDrawn(*level);
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x) ASSERT_EQ(game->screen.get(x, y), plain.get(x, y));
}

}  // namespace
}  // namespace vessamire::testing
