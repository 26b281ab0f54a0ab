// The loading screen, against a host whose bytes arrive a frame at a time.
#include <gtest/gtest.h>

#include <set>

#include "app/step.h"
#include "engine/world.h"
#include "platform/headless/headless_host.h"
#include "startup/main.h"
#include "startup/preloader.h"

namespace vessamire {
namespace {

class SlowHost : public HeadlessHost {
public:
    SlowHost(const HostOptions& o, double total) : HeadlessHost(o), total_(total) {}
    double bytesLoaded() const override { return loaded_; }
    double bytesTotal() const override { return total_; }
    void present(const Bitmap& b, int s) override {
        HeadlessHost::present(b, s);
        loaded_ = std::min(total_, loaded_ + step);
    }
    double step = 7;

private:
    double total_, loaded_ = 0;
};

HostOptions options(const char* maker = "Headless") {
    HostOptions o;
    o.headless = true;
    o.windowWidth = 400;
    o.windowHeight = 300;
    o.manufacturer = maker;
    return o;
}

std::unique_ptr<Engine> runUntilGame(Preloader& p, std::vector<std::string>* percents, std::vector<int>* xs) {
    for (int i = 0; i < 1000; ++i) {
        auto g = p.frame();
        if (g) return g;
        if (percents) percents->push_back(p.percentText());
        if (xs) xs->push_back(p.textX());
    }
    return nullptr;
}

TEST(Preloader, CountsUpNeverShowsHundredAndHandsOver) {
    SlowHost host(options(), 100);
    Preloader p(host);
    EXPECT_EQ(p.w, 320);
    EXPECT_EQ(p.px, 40);
    std::vector<std::string> percents;
    std::vector<int> xs;
    auto game = runUntilGame(p, &percents, &xs);
    ASSERT_TRUE(game);
    EXPECT_EQ(percents.front(), "0%");
    for (auto& s : percents) EXPECT_NE(s, "100%");
    EXPECT_EQ(percents.back(), "98%");
    // Centred again as the text grows from one digit to two.
    EXPECT_GT(xs.front(), xs.back());
    game.reset();
}

TEST(Preloader, MobileShowsOnlyTheBackground) {
    SlowHost host(options("Android"), 100);
    Preloader p(host);
    EXPECT_EQ(Preloader::FG_COLOR, Preloader::BG_COLOR);
    p.frame();
    p.frame();
    std::set<Pixel> colours;
    const Bitmap& b = p.window();
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) colours.insert(b.get(x, y));
    EXPECT_EQ(colours, std::set<Pixel>{0xFF000000 | Preloader::BG_COLOR});
}

// The bar: a border of the accent around the loaded part cut out in the background.
TEST(Preloader, DrawsTheBarWithItsBorder) {
    SlowHost host(options(), 100);
    host.step = 50;
    Preloader p(host);
    p.frame();  // 0%
    p.frame();  // 50%
    const Bitmap& b = p.window();
    int mid = 150;  // sh / 2: the bar spans rows 140..159 inside a 2-pixel border
    const Pixel fg = 0xFF000000 | 0xFF3366, bg = 0xFF000000 | 0x202020;
    EXPECT_EQ(b.get(38, mid), fg);          // left border
    EXPECT_EQ(b.get(45, mid), bg);          // loaded part, cut out
    EXPECT_EQ(b.get(40 + 170, mid), fg);    // not yet loaded
    EXPECT_EQ(b.get(40, 138), fg);          // top border
    EXPECT_EQ(b.get(40, 137), bg);
}

// The one step every host calls: loading frames while bytes arrive, the game's
// frames once it is built, the hand-over frame running no game frame.
TEST(Step, LoadsThenBuildsTheGameThenRunsItsFrames) {
    SlowHost host(options(), 100);
    host.step = 40;  // 0%, 40%, 80%, then complete
    Step step(host);
    int loadingFrames = 0;
    while (!step.game() && loadingFrames < 10) {
        step.step();
        if (!step.game()) ++loadingFrames;
    }
    EXPECT_EQ(loadingFrames, 3);
    ASSERT_TRUE(step.game());
    EXPECT_EQ(step.game()->frameCount(), 0);
    ASSERT_TRUE(step.game()->world());
    EXPECT_EQ(step.game()->world()->kind(), "Intro");
    step.step();
    step.step();
    EXPECT_EQ(step.game()->frameCount(), 2);
}

}  // namespace
}  // namespace vessamire
