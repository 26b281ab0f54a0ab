// The browser host's HTTP through fetch, run in the page by web_test.py: every
// answer arrives between frames (never inside httpGet), a reply's text, and the
// same error signals as the desktop's curl for a missing page, an address that is
// not http(s) and a closed port, and the headers another origin's server exposes.
// Results go to window.checkResult as JSON.
#include <emscripten.h>

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/engine.h"
#include "platform/web/web_host.h"

using namespace vessamire;

namespace {

WebHost* host = nullptr;
Engine* engine = nullptr;
nlohmann::json results = nlohmann::json::object();
int waiting = 0;
int frames = 0;
bool insideGet = false;

void get(const std::string& name, const std::string& url) {
    ++waiting;
    insideGet = true;
    host->httpGet(url, [name](const HttpResult& r) {
        const std::optional<std::string> retryAfter = r.header("Retry-After");
        results[name] = {{"ok", r.ok}, {"body", r.body}, {"error", r.error}, {"duringGet", insideGet},
                         {"frame", frames}, {"status", r.status},
                         {"retryAfter", retryAfter ? nlohmann::json(*retryAfter) : nlohmann::json()}};
        --waiting;
    });
    insideGet = false;
}

void frame() {
    ++frames;
    host->pumpEvents(*engine);
    if (waiting > 0) return;
    emscripten_cancel_main_loop();
    std::string text = results.dump();
    EM_ASM({ window.checkResult = UTF8ToString($0); }, text.c_str());
}

}  // namespace

int main() {
    host = new WebHost();
    engine = new Engine(*host, 120, 100, 1);
    std::string page = host->loadAddress();
    std::string origin = page.substr(0, page.find('/', page.find("//") + 2));
    get("reply", origin + "/reply.txt");
    get("missing", origin + "/missing.txt");
    get("scheme", "ftp://127.0.0.1/reply.txt");
    get("closed", "http://127.0.0.1:9/");
    // A busy server of another origin, given as "?busy=BASE": its Retry-After reaches the page
    // only where the server exposes it.
    const size_t busy = page.find("?busy=");
    if (busy != std::string::npos) {
        get("busy", page.substr(busy + 6) + "busy");
        get("hidden", page.substr(busy + 6) + "hidden");
    }
    emscripten_set_main_loop(frame, 0, 1);
    return 0;
}
