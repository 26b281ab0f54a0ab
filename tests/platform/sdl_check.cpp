// A look at the real window: a test pattern on the logical screen (a one-pixel
// frame on the outer edge, corner marks, a square moving one pixel a frame,
// the pointer as a green dot), paced by SdlHost::run for a few seconds.
// Usage: sdl_check [WxH] [seconds] [resize-to WxH]
// Under Xvfb take a screenshot while it runs to check scale and placement.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/engine.h"
#include "platform/sdl/sdl_host.h"

using namespace vessamire;

namespace {

class Pattern : public World {
public:
    Pattern(Engine& e, SdlHost& host, long frames, int resizeW, int resizeH)
        : engine_(e), host_(host), frames_(frames), resizeW_(resizeW), resizeH_(resizeH) {}

    void update() override {
        World::update();
        long n = engine_.frameCount();
        if (resizeW_ && n == frames_ / 2) SDL_SetWindowSize(host_.window(), resizeW_, resizeH_);
        if (n >= frames_) host_.requestQuit();
    }

    void render(Bitmap& b) override {
        int w = b.width(), h = b.height();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) b.set(x, y, (x / 10 + y / 10) % 2 ? 0xFF303030 : 0xFF202020);
        for (int x = 0; x < w; ++x) b.set(x, 0, 0xFFFF3366), b.set(x, h - 1, 0xFFFF3366);
        for (int y = 0; y < h; ++y) b.set(0, y, 0xFFFF3366), b.set(w - 1, y, 0xFFFF3366);
        b.fillRect(2, 2, 3, 3, 0xFFEEEEEE);
        b.fillRect(w - 5, h - 5, 3, 3, 0xFFEEEEEE);
        int x = static_cast<int>(engine_.frameCount() % std::max(1, w - 8));
        b.fillRect(x, h / 2 - 4, 8, 8, 0xFF787878);
        b.set(static_cast<int>(engine_.input.mouseX), static_cast<int>(engine_.input.mouseY), 0xFF00FF00);
    }

private:
    Engine& engine_;
    SdlHost& host_;
    long frames_;
    int resizeW_, resizeH_;
};

bool parseSize(const char* arg, int& w, int& h) {
    return std::sscanf(arg, "%dx%d", &w, &h) == 2 && w > 0 && h > 0;
}

}  // namespace

int main(int argc, char** argv) {
    HostOptions o;
    double seconds = 3;
    int resizeW = 0, resizeH = 0;
    if (argc > 1 && !parseSize(argv[1], o.windowWidth, o.windowHeight)) return 2;
    if (argc > 2) seconds = std::atof(argv[2]);
    if (argc > 3 && !parseSize(argv[3], resizeW, resizeH)) return 2;
    o.dataDir = "/tmp/vessamire-sdl-check";

    SdlHost host(o);
    // Start-up sizing: the whole-number scale of the 120 by 100 minimum, size rounded up.
    int W = host.stageWidth(), H = host.stageHeight();
    int scale = std::max(1, std::min(W / 120, H / 100));
    Engine engine(host, (W + scale - 1) / scale, (H + scale - 1) / scale, scale);
    long frames = static_cast<long>(seconds * SdlHost::kFramesPerSecond);
    engine.switchNow(std::make_shared<Pattern>(engine, host, frames, resizeW, resizeH));
    std::printf("window %dx%d, logical %dx%d at scale %d; sound %s; %s / %s\n", W, H, engine.width(),
                engine.height(), scale, host.soundAvailable() ? "on" : "off", host.manufacturer().c_str(),
                host.osDescription().c_str());
    std::printf("rotate channel %d\n", host.playSound("rotate", 500, 3, 0.5));
    engine.keyDownListeners.add([](KeyEvent& e) { std::printf("key %d ctrl %d shift %d\n", e.code, e.ctrl, e.shift); });
    engine.mouseDownListeners.add([](MouseEvent& e) { std::printf("press %g %g\n", e.x, e.y); });
    engine.focusListeners.add([](FocusEvent& e) { std::printf("focus %d\n", e.gained); });

    double start = host.nowMs();
    host.run([&] { engine.frame(); });
    const FitPlacement& f = host.placement();
    std::printf("%ld frames in %.0f ms; shown at scale %d, x %d, y %d, %dx%d\n", engine.frameCount(),
                host.nowMs() - start, f.scale, f.x, f.y, f.w, f.h);
    return 0;
}
