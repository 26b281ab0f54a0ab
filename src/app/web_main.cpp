// vessamire in a web page: the browser host, the one step, and the page's
// animation frames driving it at a fixed 60 frames a second.
#include <emscripten.h>

#include <exception>
#include <string>

#include "app/step.h"
#include "engine/frame_clock.h"
#include "platform/web/web_host.h"
#include "startup/dump.h"
#include "startup/main.h"

using namespace vessamire;

namespace {

WebHost* host = nullptr;
Step* program = nullptr;
FrameClock* clock60 = nullptr;

void stop(const std::string& why) {
    emscripten_cancel_main_loop();
    host->log(why);
    WebHost::showFatal(why);
}

void animationFrame() {
    try {
        for (int n = clock60->due(emscripten_get_now()); n > 0; --n) program->step();
    } catch (const std::exception& e) {
        stop(std::string("vessamire: ") + e.what());
    }
}

}  // namespace

// The game's state as one line of JSON (the same dump as the headless runs), or
// an empty text while the loading screen is up. For the browser tests.
extern "C" EMSCRIPTEN_KEEPALIVE const char* vessamire_dump() {
    static std::string text;
    text.clear();
    if (program && program->game()) {
        auto state = dump::state(*program->game());
        state["host"] = {{"focus", host->hasFocus()}, {"fullScreen", host->isFullScreen()},
                         {"stage", {host->stageWidth(), host->stageHeight()}}};
        text = state.dump();
    }
    return text.c_str();
}

int main() {
    // Lives as long as the page: the main loop never returns here.
    host = new WebHost();
    if (auto v = WebHost::pageSetting("statsUrl"); !v.empty()) Main::settings.statsUrl = v;
    if (auto v = WebHost::pageSetting("siteUrl"); !v.empty()) Main::settings.siteUrl = v;
    if (auto v = WebHost::pageSetting("alertUrl"); !v.empty()) Main::settings.alertUrl = v;
    program = new Step(*host);
    clock60 = new FrameClock(60, 5);
    emscripten_set_main_loop(animationFrame, 0, 1);
    return 0;
}
