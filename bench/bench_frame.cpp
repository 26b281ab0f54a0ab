// Cost of one engine frame (update + render) of a busy scene at 200 by 120:
// 200 sprites, some turning and tinted, under a screen of text.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "assets/library.h"
#include "engine/engine.h"
#include "engine/host.h"
#include "engine/text.h"

namespace vessamire {
namespace {

class BenchStore : public Store {
public:
    using Store::Store;
    bool flush() override { return true; }
};

// Does nothing but hand the frame back: only the engine's own work is timed.
class BenchHost : public Host {
public:
    int stageWidth() const override { return 800; }
    int stageHeight() const override { return 480; }
    std::string manufacturer() const override { return "bench"; }
    std::string osDescription() const override { return "bench"; }
    void pumpEvents(Engine&) override {}
    void present(const Bitmap& screen, int) override { benchmark::DoNotOptimize(screen.data()); }
    Store& store(const std::string& name) override {
        if (!store_) store_ = std::make_unique<BenchStore>(name);
        return *store_;
    }
    void httpGet(const std::string&, std::function<void(const HttpResult&)>) override {}
    void openUrl(const std::string&) override {}
    void saveFileDialog(const std::string&, std::string, std::function<void(bool)>) override {}
    void openFileDialog(std::function<void(std::optional<std::string>)>) override {}
    bool soundAvailable() const override { return false; }
    int playSound(const std::string&, double, int, double) override { return -1; }
    void setChannelVolume(int, double) override {}
    void stopChannel(int) override {}
    bool channelPlaying(int) const override { return false; }
    void playMusic(const std::string&, double) override {}
    void setMusicVolume(double) override {}
    void stopMusic() override {}
    double nowMs() const override { return 0; }
    double random() override { return 0; }
    void log(const std::string&) override {}

private:
    std::unique_ptr<BenchStore> store_;
};

std::shared_ptr<Bitmap> toBitmap(const assets::Picture& p) {
    auto b = std::make_shared<Bitmap>(p.w, p.h, 0);
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) b->set(x, y, p.at(x, y));
    return b;
}

// The game's sheets; a stand-in of the same size should an asset be missing.
std::shared_ptr<Bitmap> sheet(const char* name, int w, int h) {
    try {
        return toBitmap(assets::picture(name));
    } catch (const std::exception&) {
        auto b = std::make_shared<Bitmap>(w, h, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if ((x + y) % 3) b->set(x, y, 0xFFEEEEEE);
        return b;
    }
}

void registerFont() {
    if (Text::hasFont("7x5")) return;
    try {
        Text::registerFont("7x5", std::make_shared<assets::FontArt>(assets::font("7x5")));
    } catch (const std::exception&) {
        auto f = std::make_shared<assets::FontArt>();
        f->name = "7x5";
        f->nativeSize = 8;
        f->lineHeight = 9;
        f->ascent = 7;
        f->spaceAdvance = 3;
        for (uint32_t c = 33; c < 127; ++c) {
            assets::Glyph g;
            g.w = 5;
            g.h = 7;
            g.advance = 6;
            g.yOffset = 1;
            g.on.assign(35, 0);
            for (int i = 0; i < 35; ++i) g.on[i] = ((i * 7 + c) % 3) != 0;
            f->glyphs[c] = g;
        }
        Text::registerFont("7x5", f);
    }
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
    BenchHost host;
    std::unique_ptr<Engine> engine;
    std::shared_ptr<Text> text;

    explicit Scene(bool sprites = true, bool page = true) {
        registerFont();
        engine = std::make_unique<Engine>(host, 200, 120, 4);
        auto world = std::make_shared<World>();
        auto hearts = sheet("HEART", 32, 8);
        auto cogs = sheet("COG", 80, 16);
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

}  // namespace
}  // namespace vessamire

BENCHMARK_MAIN();
