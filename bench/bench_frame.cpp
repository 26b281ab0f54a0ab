// Cost of one engine frame (update + render) of a busy scene at 200 by 120:
// 200 sprites, some turning and tinted, under a screen of text; and of the
// solved level's hearts growing into a pink screen, and the grown screen; and the editor's
// frame with its board's proof running on the other cores.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/text.h"
#include "engine/tween.h"
#include "leveldata/level_data.h"
#include "leveldata/level_source.h"
#include "leveldata/pack.h"
#include "platform/headless/headless_host.h"
#include "content/pictures.h"
#include "puzzle/heart.h"
#include "puzzle/level.h"
#include "startup/main.h"

namespace vessamire {
namespace {

// The headless host: no window, no device, so only the engine's own work is timed.
HostOptions benchOptions() {
    HostOptions o;
    o.headless = true;
    o.scriptedHttp = true;
    return o;
}

class Sprite : public Entity {
public:
    Sprite(double x, double y, std::shared_ptr<Spritemap> s, double spin) : Entity(x, y, s), map(std::move(s)), spin(spin) {}
    void update() override {
        if (spin != 0) map->angle += spin;
        if (++ticks % 8 == 0) map->setFrame(map->frame() + 1);
    }
    std::shared_ptr<Spritemap> map;
    double spin;
    int ticks = 0;
};

const char* kPage =
    "Click cogs to rotate hearts. Every heart must stand upright before the level is done, "
    "and the fewer clicks it takes the better the score. Undo with Ctrl+Z, redo with Ctrl+Y, "
    "and R resets the level. The story goes on with every level solved, one line at a time, "
    "until the last heart is mended and the screen turns dark. Thanks for playing this little "
    "game about hearts and cogs, made with care, pixel by pixel, frame by frame.";

struct Scene {
    HeadlessHost host{benchOptions()};
    std::unique_ptr<Engine> engine;
    std::shared_ptr<Text> text;

    explicit Scene(bool sprites = true, bool page = true) {
        Main::registerFont("7x5");
        engine = std::make_unique<Engine>(host, 200, 120, 4);
        auto world = std::make_shared<World>();
        auto hearts = assets::pictureBitmap("HEART");
        auto cogs = assets::pictureBitmap("COG");
        uint32_t seed = 12345;
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return seed >> 8;
        };
        for (int i = 0; i < (sprites ? 200 : 0); ++i) {
            bool cog = i % 4 == 0;
            auto map = cog ? std::make_shared<Spritemap>(cogs, 16, 16) : std::make_shared<Spritemap>(hearts, 8, 8);
            map->centerOrigin();
            map->setFrame(static_cast<int>(next() % 8));
            if (i % 3 == 0) map->color = 0xFF3366;
            if (i % 7 == 0) map->alpha = 0.5;
            double spin = i % 5 == 0 ? 2.5 : (cog && i % 2 == 0 ? 90 : 0);  // free turns and quarter turns
            auto e = std::make_shared<Sprite>(next() % 200, next() % 120, map, spin);
            e->setLayer(static_cast<int>(next() % 3));
            world->add(e);
        }
        TextOptions o;
        o.width = 200;
        o.wordWrap = true;
        o.leading = 3;
        o.align = Align::Center;
        o.markup = true;
        text = std::make_shared<Text>(kPage, o);
        Text::setStyle("pink", 0xFF3366);
        auto holder = std::make_shared<Entity>(0, 0, text);
        holder->setLayer(-1);
        holder->visible = page;
        world->add(holder);
        engine->switchNow(world);
    }
};

void BM_Frame(benchmark::State& state) {
    Scene s;
    for (auto _ : state) s.engine->frame();
    state.counters["text_lines"] = static_cast<double>(s.text->lines().size());
}
BENCHMARK(BM_Frame)->Unit(benchmark::kMicrosecond);

// The same with the text changing every frame, so it is laid out again each time.
void BM_FrameTextChanging(benchmark::State& state) {
    Scene s;
    long n = 0;
    for (auto _ : state) {
        s.text->setText(std::string(kPage) + " " + std::to_string(n++));
        s.engine->frame();
    }
}
BENCHMARK(BM_FrameTextChanging)->Unit(benchmark::kMicrosecond);

// The two halves of BM_Frame, to see where the time goes.
void BM_FrameSpritesOnly(benchmark::State& state) {
    Scene s(true, false);
    for (auto _ : state) s.engine->frame();
}
BENCHMARK(BM_FrameSpritesOnly)->Unit(benchmark::kMicrosecond);

void BM_FrameTextOnly(benchmark::State& state) {
    Scene s(false, true);
    for (auto _ : state) s.engine->frame();
}
BENCHMARK(BM_FrameTextOnly)->Unit(benchmark::kMicrosecond);

// The logical screens the game is judged at: 120 by 100 (the default window) and 200 by 120.
int screenHeight(int w) { return w == 120 ? 100 : 120; }

// The 24 hearts of a solved board on an engine of their own: the sprites alone.
struct GatheringHearts {
    HeadlessHost host{benchOptions()};
    std::unique_ptr<Engine> engine;
    std::vector<std::shared_ptr<Entity>> hearts;
    std::vector<Point> from;
    int w;

    explicit GatheringHearts(int width) : w(width) {
        engine = std::make_unique<Engine>(host, w, screenHeight(w), 4);
        auto world = std::make_shared<World>();
        auto sheet = assets::pictureBitmap("HEART");
        for (int i = 0; i < 24; ++i) {
            auto map = std::make_shared<Spritemap>(sheet, 8, 8);
            map->centerOrigin();
            map->color = 0xFF3366;
            Point p{12.0 + 8 * (i % 6) + (w - 96) / 2.0, 20.0 + 8 * (i / 6) + (screenHeight(w) - 96) / 2.0};
            auto e = std::make_shared<Entity>(p.x, p.y, map);
            e->setLayer(-10);
            world->add(e);
            hearts.push_back(e);
            from.push_back(p);
        }
        engine->switchNow(world);
    }

    // The gathering's pose `step` frames in (of 60): sine-in to the centre, growing to W / 3.
    void pose(int step) {
        const double t = applyEase(Ease::SineIn, step / 60.0);
        const double cx = w / 2.0, cy = screenHeight(w) / 2.0;
        for (size_t i = 0; i < hearts.size(); ++i) {
            auto& e = *hearts[i];
            auto* map = static_cast<Spritemap*>(e.graphic.get());
            e.x = from[i].x + (cx - from[i].x) * t;
            e.y = from[i].y + (cy - from[i].y) * t;
            map->scale = 1 + (w / 3.0 - 1) * t;
            map->originX = 4 + 0.5 * t;
        }
    }
};

// The 60 frames of the growth, one after another.
void BM_GatheringGrowth(benchmark::State& state) {
    GatheringHearts g(static_cast<int>(state.range(0)));
    int step = 0;
    for (auto _ : state) {
        g.pose(step);
        step = (step + 1) % 61;
        g.engine->frame();
    }
}
BENCHMARK(BM_GatheringGrowth)->Arg(120)->Arg(200)->Unit(benchmark::kMicrosecond);

// Every heart grown and still: 24 scaled draws each covering the screen.
void BM_GrownHeartsDrawn(benchmark::State& state) {
    GatheringHearts g(static_cast<int>(state.range(0)));
    g.pose(60);
    for (auto _ : state) g.engine->frame();
}
BENCHMARK(BM_GrownHeartsDrawn)->Arg(120)->Arg(200)->Unit(benchmark::kMicrosecond);

// The real thing: a solved level after its gathering, a frame as the player
// waits on the panel (the game object, the level scene and its toolbar).
void BM_SolvedLevelScreen(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0));
    std::vector<LevelHeart> hearts;
    for (int i = 0; i < 24; ++i) hearts.push_back({12 + 8 * (i % 6), 20 + 8 * (i / 6), 0});
    Pack pack;
    const std::vector<LevelCog> cogs = {{32, 32}, {64, 32}, {32, 64}, {64, 64}};
    addLevel(pack, writeLevelData(cogs, hearts), 0, 1);
    Main::settings = GameSettings{};
    Main::settings.packData = writePack(pack);
    Main::settings.storyData = std::string("\n");  // no story to dismiss: solved on its first frame
    HostOptions o = benchOptions();
    o.windowWidth = w * 4;
    o.windowHeight = screenHeight(w) * 4;
    {
        HeadlessHost host(o);
        Main game(host);
        game.setStageProperties();
        game.init();
        game.switchNow(std::make_shared<Level>(0, "normal"));
        for (int i = 0; i < 149 + 60 + 5; ++i) game.frame();
        for (auto _ : state) game.frame();
        game.switchNow(nullptr);
    }
    Main::settings = GameSettings{};
}
BENCHMARK(BM_SolvedLevelScreen)->Arg(120)->Arg(200)->Unit(benchmark::kMicrosecond);

// The editor's frame on the same pieces, its board's proof over (0) or running on the other
// cores all along (1): the frame never waits for the proof. "searching" is the share of frames timed with the proof
// still running.
void BM_EditorFrame(benchmark::State& state) {
    const bool running = state.range(0) != 0;
    Pack pack;
    // deep-24-3 of the bench set: its proof takes every core many seconds (20 clicks). With its
    // hearts all upright, the same pieces are proven at once.
    std::ifstream f(std::string(VESSAMIRE_DEEP_LEVELS) + "/deep-24-3.level");
    std::stringstream text;
    text << f.rdbuf();
    const LevelSource deep = parseLevelSource(text.str(), "deep-24-3.level");
    const std::vector<LevelCog> cogs = deep.cogs;
    std::vector<LevelHeart> hearts = deep.hearts;
    if (!running)
        for (LevelHeart& h : hearts) h.rot = 0;
    addLevel(pack, writeLevelData(cogs, hearts), 0, 1);
    Main::settings = GameSettings{};
    Main::settings.packData = writePack(pack);
    Main::settings.storyData = std::string(1, '\n');  // one empty line (a one-letter literal trips GCC 12's -Wrestrict)
    HostOptions o = benchOptions();
    o.loadAddress = "file:///bench/vessamire";  // a local run: the editor is on
    {
        HeadlessHost host(o);
        Main game(host);
        game.setStageProperties();
        game.init();
        auto level = std::make_shared<Level>(0, "normal");
        game.switchNow(level);
        game.frame();
        host.queue([](Engine& e) {
            KeyEvent k;
            k.code = 'E';
            e.deliverKeyDown(k);
        });
        game.frame();
        host.queue([](Engine& e) {
            KeyEvent k;
            k.code = 'E';
            e.deliverKeyUp(k);
        });
        game.frame();
        if (!level->editing) state.SkipWithError("the editor did not open");
        while (!running && level->proof.state() == BoardProof::State::Searching) {
            host.waitForJobs(10);
            game.frame();
        }
        long searching = 0, frames = 0;
        for (auto _ : state) {
            game.frame();
            ++frames;
            if (level->proof.state() == BoardProof::State::Searching) ++searching;
        }
        state.counters["searching"] = frames ? static_cast<double>(searching) / frames : 0;
        game.switchNow(nullptr);
    }
    Main::settings = GameSettings{};
}
BENCHMARK(BM_EditorFrame)->ArgName("proof")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A level of 4,000 cogs stacked on one point under the pointer, as a level file opened
// with Ctrl+O may hold: a frame while they are hovered, and while they are not.
void BM_StackedCogsHovered(benchmark::State& state) {
    const bool hovered = state.range(0) != 0;
    Pack pack;
    const std::vector<LevelCog> cogs(4000, LevelCog{48, 48});
    addLevel(pack, writeLevelData(cogs, std::vector<LevelHeart>{{44, 44, 3}, {52, 52, 1}}), 0, 1);
    Main::settings = GameSettings{};
    Main::settings.packData = writePack(pack);
    Main::settings.storyData = std::string("\n");
    {
        HeadlessHost host(benchOptions());
        Main game(host);
        game.setStageProperties();
        game.init();
        game.switchNow(std::make_shared<Level>(0, "normal"));
        // The board's (48, 48) on the 120 by 100 screen, or well off the board.
        game.deliverMouseMove(hovered ? 60 : 2, hovered ? 50 : 98);
        for (int i = 0; i < 5; ++i) game.frame();
        for (auto _ : state) game.frame();
        game.switchNow(nullptr);
    }
    Main::settings = GameSettings{};
}
BENCHMARK(BM_StackedCogsHovered)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vessamire

BENCHMARK_MAIN();
