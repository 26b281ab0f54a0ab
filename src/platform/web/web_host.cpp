#include "platform/web/web_host.h"

#include <emscripten.h>
#include <emscripten/fetch.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>

#include "engine/bitmap.h"
#include "engine/engine.h"
#include "platform/aside_name.h"
#include "platform/link_check.h"
#include "platform/store_text.h"

// The page's side of the host lives in web/host.js as window.VessamireHost.

EM_JS(int, vh_stage_width, (), { return VessamireHost.stageWidth(); });
EM_JS(int, vh_stage_height, (), { return VessamireHost.stageHeight(); });
EM_JS(double, vh_pixel_ratio, (), { return window.devicePixelRatio || 1; });
EM_JS(int, vh_full_screen, (), { return document.fullscreenElement ? 1 : 0; });
EM_JS(char*, vh_string, (int which), {
    var s = VessamireHost.text(which);
    var n = lengthBytesUTF8(s) + 1;
    var p = _malloc(n);
    stringToUTF8(s, p, n);
    return p;
});
EM_JS(char*, vh_setting, (const char* name), {
    var all = window.VESSAMIRE_SETTINGS || {};
    var v = all[UTF8ToString(name)];
    var s = (typeof v === "string") ? v : "";
    var n = lengthBytesUTF8(s) + 1;
    var p = _malloc(n);
    stringToUTF8(s, p, n);
    return p;
});
EM_JS(void, vh_fatal, (const char* message), { VessamireHost.fatal(UTF8ToString(message)); });
EM_JS(double, vh_bytes_loaded, (), { return VessamireHost.bytesLoaded(); });
EM_JS(double, vh_bytes_total, (), { return VessamireHost.bytesTotal(); });
EM_JS(void, vh_cursor, (int button), { VessamireHost.cursor(button); });
EM_JS(void, vh_present, (const uint8_t* rgba, int w, int h, int x, int y, int scale, int pageW, int pageH), {
    VessamireHost.present(HEAPU8.subarray(rgba, rgba + w * h * 4), w, h, x, y, scale, pageW, pageH);
});
// Values go both ways with their length: a damaged one may hold NUL characters,
// and its copy kept aside must be the whole of it.
EM_JS(char*, vh_store_get, (const char* key, int* length), {
    var s = VessamireHost.storeGet(UTF8ToString(key));
    if (s === null) return 0;
    var n = lengthBytesUTF8(s);
    var p = _malloc(n + 1);
    stringToUTF8(s, p, n + 1);
    HEAP32[length >> 2] = n;
    return p;
});
EM_JS(int, vh_store_put, (const char* key, const char* text, int length), {
    var s = new TextDecoder().decode(HEAPU8.subarray(text, text + length));
    return VessamireHost.storePut(UTF8ToString(key), s) ? 1 : 0;
});
EM_JS(void, vh_store_remove, (const char* key), { VessamireHost.storeRemove(UTF8ToString(key)); });
EM_JS(int, vh_store_has, (const char* key), { return VessamireHost.storeGet(UTF8ToString(key)) !== null ? 1 : 0; });
EM_JS(int, vh_open_url, (const char* url), { return VessamireHost.openUrl(UTF8ToString(url)) ? 1 : 0; });
EM_JS(void, vh_save_file, (const char* name, const uint8_t* bytes, int length), {
    VessamireHost.saveFile(UTF8ToString(name), HEAPU8.slice(bytes, bytes + length));
});
EM_JS(void, vh_open_file, (int request, double maxBytes), { VessamireHost.openFile(request, maxBytes); });
EM_JS(int, vh_copy_text, (const char* text), { return VessamireHost.copyText(UTF8ToString(text)) ? 1 : 0; });
EM_JS(int, vh_sound_available, (), { return VessamireHost.soundAvailable() ? 1 : 0; });
EM_JS(int, vh_play_sound, (const char* name, double offsetMs, int repeats, double volume), {
    return VessamireHost.playSound(UTF8ToString(name), offsetMs, repeats, volume);
});
EM_JS(void, vh_channel_volume, (int channel, double volume), { VessamireHost.channelVolume(channel, volume); });
EM_JS(void, vh_stop_channel, (int channel), { VessamireHost.stopChannel(channel); });
EM_JS(int, vh_channel_playing, (int channel), { return VessamireHost.channelPlaying(channel) ? 1 : 0; });
EM_JS(void, vh_play_music, (const char* name, double volume), { VessamireHost.playMusic(UTF8ToString(name), volume); });
EM_JS(void, vh_music_volume, (double volume), { VessamireHost.musicVolume(volume); });
EM_JS(void, vh_stop_music, (), { VessamireHost.stopMusic(); });
EM_JS(double, vh_now, (), { return Date.now(); });
EM_JS(void, vh_log, (const char* text), { VessamireHost.log(UTF8ToString(text)); });
// A worker whose script cannot load, or that dies (out of memory), says so only as an error
// event on it; one whose module does not download or start says so in a message of its own
// (web/jobs_start.js). Either fails the job the worker runs now: a reused worker is watched once.
EM_JS(void, vh_watch_worker, (int worker, int job), {
    var info = Browser.workers[worker];
    if (!info) return;
    info.vessamireJob = job;
    if (info.vessamireWatched) return;
    info.vessamireWatched = true;
    var fail = function (why) {
        var n = lengthBytesUTF8(why) + 1;
        var p = _malloc(n);
        stringToUTF8(why, p, n);
        Module._vessamire_job_failed(info.vessamireJob, p);
        _free(p);
    };
    info.worker.onerror = function (e) {
        if (e && e.preventDefault) e.preventDefault();
        fail((e && e.message) ? String(e.message) : "the worker failed to load");
    };
    info.worker.addEventListener("message", function (e) {
        if (e.data && typeof e.data.vessamireJobsFailed === "string") fail(e.data.vessamireJobsFailed);
    });
});
// Every gamepad plugged in, as one: a bit per button held (A, B, X, Y, back, start,
// then the d-pad up, down, left, right: the standard layout's 0-3, 8, 9, 12-15), and the
// left stick of the pad tilted furthest into axes[0] and axes[1].
EM_JS(int, vh_pads, (double* axes), {
    var pads = navigator.getGamepads ? navigator.getGamepads() : [];
    var order = [0, 1, 2, 3, 8, 9, 12, 13, 14, 15];
    var held = 0, x = 0, y = 0;
    for (var i = 0; i < pads.length; ++i) {
        var p = pads[i];
        if (!p || p.connected === false) continue;
        for (var bit = 0; bit < order.length; ++bit) {
            var b = p.buttons[order[bit]];
            if (b && (b.pressed || b.value > 0.5)) held |= 1 << bit;
        }
        var px = +p.axes[0] || 0, py = +p.axes[1] || 0;
        if (Math.abs(px) + Math.abs(py) > Math.abs(x) + Math.abs(y)) { x = px; y = py; }
    }
    HEAPF64[axes >> 3] = x;
    HEAPF64[(axes >> 3) + 1] = y;
    return held;
});

namespace vessamire {

namespace {

// Copies the page's buffer and frees it, so each pointer may be passed in only once. It reads up
// to the first NUL, which is why store values go through storedText instead.
std::string taken(char* p) {
    if (!p) return "";
    std::string s(p);
    free(p);
    return s;
}

// A store's text in local storage, whole, or nothing when the key holds none.
std::optional<std::string> storedText(const std::string& key) {
    // The length counts UTF-8 bytes without the NUL. A null pointer means the key is absent, while
    // an empty value still gives a pointer with length 0.
    int length = 0;
    char* raw = vh_store_get(key.c_str(), &length);
    if (!raw) return std::nullopt;
    std::string text(raw, static_cast<size_t>(length));
    free(raw);
    return text;
}

constexpr long kHttpTimeoutMs = 15000;         // as the desktop's whole-transfer limit
constexpr size_t kMaxBodyBytes = 32u << 20;
// A picked file larger than this is refused, as on the desktop (it is not one of ours).
constexpr size_t kMaxOpenBytes = 64u << 20;
// Browsers follow a touch with copies of it as mouse events; those are dropped.
constexpr double kTouchShadowMs = 800;

// Device keys as browsers report them (KeyboardEvent.keyCode).
constexpr int kBrowserBack = 166, kContextMenu = 93, kBrowserSearch = 170;

// A press of the left button (a mouse's or a finger's); whether a listener consumed it.
bool pressLeft(Engine& eng, LogicalPoint p) {
    MouseEvent e;
    e.x = p.x;
    e.y = p.y;
    // The engine counts buttons from 1, with left as 1 and right as 3, where browsers say 0 and 2.
    e.button = 1;
    eng.deliverMouseDown(e);
    return e.consumed;
}

}  // namespace

// ---- stores

WebStore::WebStore(const std::string& name, std::function<void(const std::string&)> log)
    : Store(name), log_(std::move(log)) {
    // No stored value leaves data as it starts, a readable one fills it, and a damaged one is
    // moved to another key. Only when that move fails does keepOriginal_ block later writes.
    std::string key = keyFor(name);
    std::optional<std::string> stored = storedText(key);
    if (!stored) return;
    const std::string& text = *stored;
    const char* why = parse(text, data);
    if (!why) return;
    // Kept under a key of its own, never overwritten; the store starts empty.
    const std::string target = asideName(key, [](const std::string& k) { return vh_store_has(k.c_str()) != 0; });
    // The copy is written before the original is removed, so a refused write loses nothing. For
    // that moment local storage must have room for both.
    if (vh_store_put(target.c_str(), text.data(), static_cast<int>(text.size()))) {
        // Moved, not copied: left in place it would be set aside again at every load.
        vh_store_remove(key.c_str());
        movedAside_ = target;
        report(std::string(why) + "; moved to " + target);
    } else {
        // Left where it is, and no flush may write over it: the game runs on memory.
        keepOriginal_ = true;
        report(std::string(why) + "; could not keep a copy aside, so it is left in place and never written");
    }
}

const char* WebStore::parse(const std::string& text, nlohmann::json& out) { return readStoreText(text, out); }

void WebStore::changedElsewhere() {
    // A value this tab may not write over stays untouched, whatever the other tab did.
    if (keepOriginal_) return;
    std::optional<std::string> text = storedText(keyFor(name()));
    if (!text) return;  // removed or set aside there: this tab's copy is all there is
    nlohmann::json taken;
    if (const char* why = parse(*text, taken)) {
        report(std::string("another tab wrote a value that is ") + why + "; this tab keeps its own");
        return;
    }
    data = std::move(taken);
    if (onChangedElsewhere) onChangedElsewhere();
}

void WebStore::report(const std::string& what) const {
    if (log_) log_("store " + name() + ": " + what);
}

std::optional<std::string> WebStore::encode() {
    if (keepOriginal_) {
        report("not written: a damaged value that could not be kept aside is still in place");
        return std::nullopt;
    }
    std::string error;
    std::optional<std::string> text = storeText(data, error);
    if (!text) report("cannot encode: " + error);
    return text;
}

bool WebStore::write(const std::string& text) {
    if (vh_store_put(keyFor(name()).c_str(), text.data(), static_cast<int>(text.size()))) return true;
    report("flush failed: local storage refused the write");
    return false;
}

// ---- the host

WebHost* WebHost::instance_ = nullptr;

FitPlacement WebHost::placeInPage(int pageW, int pageH, int w, int h) {
    FitPlacement fit = fitPlacement(pageW, pageH, w, h);
    // A page is often far taller than the picture (a phone held upright): the
    // picture sits in its middle rather than at its top.
    if (fit.h < pageH) fit.y = (pageH - fit.h) / 2;
    return fit;
}

namespace {

// Browser events reach the game between frames, outside any frame's end: what
// their listeners flushed is written as soon as they are done.
template <class Deliver>
EM_BOOL delivered(void* user, Deliver deliver) {
    auto* host = static_cast<WebHost*>(user);
    const bool handled = deliver(*host);
    host->writeFlushedStores();
    return handled;
}

EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* e, void* user) {
    return delivered(user, [&](WebHost& host) {
        return host.keyEvent(type == EMSCRIPTEN_EVENT_KEYDOWN, static_cast<int>(e->keyCode), e->ctrlKey || e->metaKey,
                             e->shiftKey, e->altKey, e->repeat);
    });
}

EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void* user) {
    int kind = type == EMSCRIPTEN_EVENT_MOUSEDOWN ? 0 : type == EMSCRIPTEN_EVENT_MOUSEUP ? 1 : 2;
    return delivered(user, [&](WebHost& host) {
        return host.mouseEvent(kind, e->button, static_cast<double>(e->clientX), static_cast<double>(e->clientY));
    });
}

EM_BOOL onTouch(int type, const EmscriptenTouchEvent* e, void* user) {
    int kind = type == EMSCRIPTEN_EVENT_TOUCHSTART ? 0 : type == EMSCRIPTEN_EVENT_TOUCHMOVE ? 1 : 2;
    return delivered(user, [&](WebHost& host) {
        bool handled = false;
        for (int i = 0; i < e->numTouches; ++i) {
            const EmscriptenTouchPoint& t = e->touches[i];
            if (!t.isChanged) continue;
            handled = host.touchEvent(kind, t.identifier, static_cast<double>(t.clientX),
                                      static_cast<double>(t.clientY)) ||
                      handled;
        }
        return handled;
    });
}

EM_BOOL onFocus(int type, const EmscriptenFocusEvent*, void* user) {
    delivered(user, [&](WebHost& host) {
        host.focusEvent(type == EMSCRIPTEN_EVENT_FOCUS);
        return false;
    });
    return false;
}

EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* user) {
    delivered(user, [&](WebHost& host) {
        host.focusEvent(!e->hidden);
        return false;
    });
    return false;
}

}  // namespace

WebHost::WebHost() : rng_(std::random_device{}()) {
    instance_ = this;
    devicePixelRatio_ = vh_pixel_ratio();
    const char* doc = EMSCRIPTEN_EVENT_TARGET_DOCUMENT;
    const char* win = EMSCRIPTEN_EVENT_TARGET_WINDOW;
    // Each registration hands over this host as the user pointer. The true asks for the capture
    // phase, so these handlers run before listeners deeper in the page.
    emscripten_set_keydown_callback(doc, this, true, onKey);
    emscripten_set_keyup_callback(doc, this, true, onKey);
    emscripten_set_mousedown_callback(doc, this, true, onMouse);
    emscripten_set_mouseup_callback(doc, this, true, onMouse);
    emscripten_set_mousemove_callback(doc, this, true, onMouse);
    // On the canvas, not the document: a browser treats document touch
    // listeners as passive, and only a non-passive one can stop the copies as
    // mouse events and the page's scrolling.
    emscripten_set_touchstart_callback("#screen", this, true, onTouch);
    emscripten_set_touchmove_callback("#screen", this, true, onTouch);
    emscripten_set_touchend_callback("#screen", this, true, onTouch);
    emscripten_set_touchcancel_callback("#screen", this, true, onTouch);
    emscripten_set_focus_callback(win, this, true, onFocus);
    emscripten_set_blur_callback(win, this, true, onFocus);
    emscripten_set_visibilitychange_callback(this, true, onVisibility);
}

WebHost::~WebHost() {
    writeFlushedStores();
    if (instance_ == this) instance_ = nullptr;
}

std::string WebHost::pageSetting(const std::string& name) { return taken(vh_setting(name.c_str())); }

void WebHost::showFatal(const std::string& message) { vh_fatal(message.c_str()); }

// At least 1 each way, so a collapsed page still gives the placement a stage with some size.
int WebHost::stageWidth() const { return std::max(1, vh_stage_width()); }
int WebHost::stageHeight() const { return std::max(1, vh_stage_height()); }
bool WebHost::isFullScreen() const { return vh_full_screen() != 0; }
// The numbers here and in the next two select a text in the page's VessamireHost.text and must
// agree with it.
std::string WebHost::manufacturer() const { return taken(vh_string(0)); }
std::string WebHost::osDescription() const { return taken(vh_string(1)); }
std::string WebHost::loadAddress() const { return taken(vh_string(2)); }
double WebHost::bytesLoaded() const { return vh_bytes_loaded(); }
double WebHost::bytesTotal() const { return vh_bytes_total(); }

// These are raw browser codes because keyEvent passes the browser's keyCode on unchanged, so the
// game can compare the two directly. 0 stands for an unknown name, and keyEvent drops code 0.
int WebHost::keyCode(const std::string& name) const {
    if (name == "BACK") return kBrowserBack;
    if (name == "MENU") return kContextMenu;
    if (name == "SEARCH") return kBrowserSearch;
    return 0;
}

void WebHost::setCursor(const std::string& shape) { vh_cursor(shape == "button" ? 1 : 0); }

// ---- events

Engine* WebHost::engine() const {
    // The engine may not exist yet or may belong to another host. The event methods then get null
    // and deliver nothing.
    Engine* e = Engine::instance();
    return e && &e->host() == this ? e : nullptr;
}

void WebHost::pumpEvents(Engine& engine) {
    // Replies and picked files that arrived since the last frame, in order.
    while (!pending_.empty()) {
        auto f = std::move(pending_.front());
        pending_.pop_front();
        f(engine);
    }
    pollPads(engine);
}

// The browser sends no events for gamepads' buttons: they are read each frame and
// what changed since the last is delivered. A pad unplugged reads as let go.
void WebHost::pollPads(Engine& engine) {
    double axes[kPadAxes] = {};
    const unsigned held = static_cast<unsigned>(vh_pads(axes));
    for (int b = 0; b < kPadButtons; ++b) {
        const unsigned bit = 1u << b;
        if ((held & bit) != (padHeld_ & bit)) engine.deliverPadButton(static_cast<PadButton>(b), (held & bit) != 0);
    }
    padHeld_ = held;
    for (int a = 0; a < kPadAxes; ++a) {
        if (axes[a] == padAxes_[a]) continue;
        padAxes_[a] = axes[a];
        engine.deliverPadAxis(static_cast<PadAxis>(a), axes[a]);
    }
}

LogicalPoint WebHost::toLogical(double clientX, double clientY) const {
    FitPlacement fit = fit_;
    // Between the loading screen's last picture and the game's first, place the game's screen.
    if (Engine* e = engine(); e && (e->width() != presentedW_ || e->height() != presentedH_))
        fit = placeInPage(stageWidth(), stageHeight(), e->width(), e->height());
    return windowToLogical(fit, clientX * devicePixelRatio_, clientY * devicePixelRatio_);
}

bool WebHost::keyEvent(bool down, int code, bool ctrl, bool shift, bool alt, bool repeat) {
    Engine* eng = engine();
    if (!eng || code == 0) return false;  // an unnamed key must not pass for BACK
    KeyEvent e;
    e.code = code;
    e.ctrl = ctrl;
    e.shift = shift;
    e.alt = alt;
    e.repeat = repeat;
    if (down)
        eng->deliverKeyDown(e);
    else
        eng->deliverKeyUp(e);
    // A consumed key keeps the browser from acting on it too, and any other stays with the
    // browser.
    return e.consumed;
}

bool WebHost::mouseEvent(int kind, int button, double clientX, double clientY) {
    Engine* eng = engine();
    if (!eng) return false;
    // Covers moves as well as presses. Without it one tap would reach the game twice, as a touch
    // and as a click.
    if (nowMs() - lastTouchMs_ < kTouchShadowMs) return false;
    auto p = toLogical(clientX, clientY);
    if (kind == 2) {
        eng->deliverMouseMove(p.x, p.y);
        return false;
    }
    if (button == 0) {
        // Moves the engine's pointer to the spot first, so that the press or release happens where
        // the pointer already is.
        eng->deliverMouseMove(p.x, p.y);
        if (kind == 0) return pressLeft(*eng, p);
        eng->deliverMouseUp(p.x, p.y);
        return false;
    }
    // Only the press of the right button is delivered, and it is reported as handled whatever the
    // engine made of it. Its release, like the other buttons, is left to the browser.
    if (button == 2 && kind == 0) {
        MouseEvent e;
        e.x = p.x;
        e.y = p.y;
        e.button = 3;
        eng->deliverRightClick(e);
        return true;
    }
    return false;
}

bool WebHost::touchEvent(int kind, long id, double clientX, double clientY) {
    // Noted before any early return, so the mouse copies of a touch are dropped even if that touch
    // was ignored.
    lastTouchMs_ = nowMs();
    Engine* eng = engine();
    if (!eng) return true;
    // One finger is the pointer; others wait until it lifts.
    if (kind == 0) {
        if (fingerDown_) return true;
        fingerDown_ = true;
        finger_ = id;
    } else if (!fingerDown_ || id != finger_) {
        // With finger 5 down, finger 7 is ignored from start to end. If 5 lifts first, 7 does not
        // take over: it has to lift and touch again. The answer is still true, so the browser does
        // not scroll with it.
        return true;
    }
    auto p = toLogical(clientX, clientY);
    // A finger has no hover, so the pointer jumps to it before the press. On an end or cancel this
    // also puts the release at the last known spot.
    eng->deliverMouseMove(p.x, p.y);
    if (kind == 0) {
        pressLeft(*eng, p);
    } else if (kind == 2) {
        fingerDown_ = false;
        eng->deliverMouseUp(p.x, p.y);
    }
    return true;
}

void WebHost::focusEvent(bool gained) {
    // Blur and a hidden page often come together, and the engine should hear of one change only
    // once.
    if (gained == focus_) return;
    focus_ = gained;
    if (Engine* e = engine()) e->deliverFocus(gained);
}

void WebHost::present(const Bitmap& screen, int) {
    int w = screen.width(), h = screen.height();
    devicePixelRatio_ = vh_pixel_ratio();
    const int pageW = stageWidth(), pageH = stageHeight();
    fit_ = placeInPage(pageW, pageH, w, h);
    presentedW_ = w;
    presentedH_ = h;
    rgba_.resize(static_cast<size_t>(w) * h * 4);
    const Pixel* src = screen.data();
    uint8_t* out = rgba_.data();
    for (size_t i = 0, n = static_cast<size_t>(w) * h; i < n; ++i, out += 4) {
        Pixel p = src[i];
        out[0] = static_cast<uint8_t>(p >> 16);
        out[1] = static_cast<uint8_t>(p >> 8);
        out[2] = static_cast<uint8_t>(p);
        out[3] = 0xFF;
    }
    vh_present(rgba_.data(), w, h, fit_.x, fit_.y, fit_.scale, pageW, pageH);
}

// ---- stores, network, files

void WebHost::storeChangedElsewhere(const std::string& key) {
    for (auto& [name, store] : stores_)
        if (store && WebStore::keyFor(name) == key) store->changedElsewhere();
    // Between frames, as a key's event: what the game flushed on taking it in is written now.
    writeFlushedStores();
}

void WebHost::writeFlushedStores() {
    for (auto& [name, store] : stores_)
        if (store) store->writeFlushed();
}

Store& WebHost::store(const std::string& name) {
    // Made on first use, which is when local storage is read, and handed out again afterwards. The
    // store sits behind a pointer, so references to it hold when the table grows.
    auto& slot = stores_[name];
    if (!slot) slot = std::make_unique<WebStore>(name, [this](const std::string& line) { log(line); });
    return *slot;
}

namespace {

// Carries the asker through the C callback. httpGet allocates one per request and fetchFinished
// deletes it.
struct FetchRequest {
    WebHost* host;
    int id;
};

// The reply's head as the browser shows it: from another origin only the headers the
// server exposes (our statistics server exposes Retry-After).
void takeHeaders(emscripten_fetch_t* f, HttpResult& r) {
    const size_t length = emscripten_fetch_get_response_headers_length(f);
    if (length == 0) return;
    std::string text(length + 1, '\0');
    emscripten_fetch_get_response_headers(f, text.data(), text.size());
    text.resize(length);
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        r.addHeaderLine(std::string_view(text).substr(start, end - start));
        start = end + 1;
    }
}

HttpResult fetchResult(emscripten_fetch_t* f) {
    HttpResult r;
    r.status = f->status;
    if (f->status != 0) takeHeaders(f, r);
    if (f->status >= 200 && f->status < 300) {
        if (static_cast<size_t>(f->numBytes) > kMaxBodyBytes) {
            r.error = "reply too large";
        } else {
            r.ok = true;
            r.body.assign(f->data, static_cast<size_t>(f->numBytes));
        }
    } else if (f->status == 0) {
        // The browser tells no more than this (its status text here is not the server's).
        r.error = "no reply: cannot connect, or timed out after " + std::to_string(kHttpTimeoutMs / 1000) + " s";
    } else {
        r.error = "HTTP " + std::to_string(f->status);
    }
    return r;
}

void fetchFinished(emscripten_fetch_t* f) {
    auto* req = static_cast<FetchRequest*>(f->userData);
    HttpResult r = fetchResult(f);
    emscripten_fetch_close(f);
    // The stored host is compared before it is followed: after its destructor has run it is no
    // longer the instance, and the reply is dropped.
    if (WebHost::instance() == req->host) req->host->httpDone(req->id, std::move(r));
    delete req;
}

}  // namespace

void WebHost::httpGet(const std::string& url, std::function<void(const HttpResult&)> done) {
    int id = nextRequest_++;
    http_[id] = std::move(done);
    if (!hasScheme(url, {"http://", "https://"})) {
        HttpResult r;
        r.error = "unsupported address: " + url;
        httpDone(id, std::move(r));
        return;
    }
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, "GET");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.timeoutMSecs = kHttpTimeoutMs;
    attr.userData = new FetchRequest{this, id};
    attr.onsuccess = fetchFinished;
    attr.onerror = fetchFinished;
    emscripten_fetch(&attr, url.c_str());
}

void WebHost::httpDone(int request, HttpResult result) {
    pending_.push_back([this, request, result = std::move(result)](Engine&) {
        auto it = http_.find(request);
        if (it == http_.end()) return;
        auto done = std::move(it->second);
        // Erased before the callback runs, because that may call httpGet and change http_. It also
        // means a request is answered at most once.
        http_.erase(it);
        done(result);
    });
}

void WebHost::openUrl(const std::string& url) {
    if (!isOpenableLink(url)) {
        log("open url: refused " + url);
        return;
    }
    if (!vh_open_url(url.c_str())) log("open url: the browser blocked the new tab for " + url);
}

void WebHost::saveFileDialog(const std::string& suggestedName, std::string bytes, std::function<void(bool)> done) {
    // A download needs a name even where a desktop dialog would let the player type one.
    std::string name = suggestedName.empty() ? "vessamire-level.dat" : suggestedName;
    // The page copies the bytes during this call, so the string may go when the function returns.
    vh_save_file(name.c_str(), reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
    // The browser's download has no answer to wait for: handed over is saved.
    pending_.push_back([done = std::move(done)](Engine&) { done(true); });
}

void WebHost::openFileDialog(std::function<void(std::optional<std::string>)> done) {
    // Numbers come from the same counter as the network requests, but the callbacks wait in a
    // table of their own.
    int id = nextRequest_++;
    opens_[id] = std::move(done);
    vh_open_file(id, static_cast<double>(kMaxOpenBytes));
}

void WebHost::fileOpened(int request, std::string bytes) {
    pending_.push_back([this, request, bytes = std::move(bytes)](Engine&) {
        auto it = opens_.find(request);
        if (it == opens_.end()) return;
        auto done = std::move(it->second);
        opens_.erase(it);
        // An empty file arrives as an empty string, which is distinct from the nullopt of a
        // cancelled dialog.
        done(bytes);
    });
}

void WebHost::setClipboardText(const std::string& text) {
    if (!vh_copy_text(text.c_str())) log("clipboard: the browser refused the copy");
}

void WebHost::requestClipboardText(std::function<void(std::optional<std::string>)> done) {
    pasteWaiting_.push_back(std::move(done));
}

void WebHost::pasted(std::string text) {
    pending_.push_back([this, text = std::move(text)](Engine&) {
        auto waiting = std::move(pasteWaiting_);
        pasteWaiting_.clear();
        for (auto& done : waiting) done(text);
    });
}

void WebHost::fileCancelled(int request) {
    // Queued like a picked file, so the callback always runs from pumpEvents and never from the
    // page's own event.
    pending_.push_back([this, request](Engine&) {
        auto it = opens_.find(request);
        if (it == opens_.end()) return;
        auto done = std::move(it->second);
        opens_.erase(it);
        done(std::nullopt);
    });
}

// ---- sound

bool WebHost::soundAvailable() const { return vh_sound_available() != 0; }

int WebHost::playSound(const std::string& name, double offsetMs, int repeats, double volume) {
    // No sound state is kept on this side: this call and those below go straight to the page,
    // which does the playing.
    return vh_play_sound(name.c_str(), offsetMs, repeats, volume);
}
void WebHost::setChannelVolume(int channel, double volume) { vh_channel_volume(channel, volume); }
void WebHost::stopChannel(int channel) { vh_stop_channel(channel); }
bool WebHost::channelPlaying(int channel) const { return vh_channel_playing(channel) != 0; }
void WebHost::playMusic(const std::string& name, double volume) { vh_play_music(name.c_str(), volume); }
void WebHost::setMusicVolume(double volume) { vh_music_volume(volume); }
void WebHost::stopMusic() { vh_stop_music(); }

// ---- background jobs

namespace {

// The jobs' own program (src/app/job_worker.cpp), beside the game's in the page's folder. A
// worker runs one call to its end and cannot be interrupted: a cancel ends it.
constexpr const char* kJobWorker = "vessamire_jobs.js";

void jobReply(char* data, int size, void* arg) {
    const int id = static_cast<int>(reinterpret_cast<intptr_t>(arg));
    if (auto* h = WebHost::instance()) h->jobReplied(id, std::string(data ? data : "", static_cast<size_t>(std::max(0, size))));
}

}  // namespace

int WebHost::startJob(Job job, JobEvents events) {
    RunningJob j;
    j.events = std::move(events);
    j.worker = idleWorker_ >= 0 ? idleWorker_ : emscripten_create_worker(kJobWorker);
    idleWorker_ = -1;
    const int id = nextJob_++;
    vh_watch_worker(j.worker, id);
    std::string message = job.kind + '\0' + job.input;
    emscripten_call_worker(j.worker, "vessamire_job", message.data(), static_cast<int>(message.size()), jobReply,
                           reinterpret_cast<void*>(static_cast<intptr_t>(id)));
    jobs_[id] = std::move(j);
    return id;
}

void WebHost::cancelJob(int id) {
    auto it = jobs_.find(id);
    if (it == jobs_.end()) return;
    // Its replies still on their way find no worker and are dropped.
    if (it->second.worker >= 0) emscripten_destroy_worker(it->second.worker);
    jobs_.erase(it);
}

void WebHost::jobWorkerFailed(int id, std::string why) {
    auto it = jobs_.find(id);
    if (it == jobs_.end() || it->second.worker < 0) return;
    emscripten_destroy_worker(it->second.worker);
    it->second.worker = -1;
    pending_.push_back([this, id, why = std::move(why)](Engine&) {
        auto j = jobs_.find(id);
        if (j == jobs_.end()) return;
        auto done = std::move(j->second.events.done);
        jobs_.erase(j);
        if (done) done(false, "background work: " + why);
    });
}

void WebHost::jobReplied(int id, std::string reply) {
    auto it = jobs_.find(id);
    if (it == jobs_.end() || reply.empty()) return;
    const char tag = reply[0];
    reply.erase(0, 1);
    if (tag == 'p') {
        pending_.push_back([this, id, reply = std::move(reply)](Engine&) {
            auto j = jobs_.find(id);
            if (j != jobs_.end() && j->second.events.progress) j->second.events.progress(reply);
        });
        return;
    }
    // The worker is free again: kept for the next job, or ended when one already waits.
    if (idleWorker_ < 0) idleWorker_ = it->second.worker;
    else emscripten_destroy_worker(it->second.worker);
    it->second.worker = -1;
    pending_.push_back([this, id, ok = tag == 'd', reply = std::move(reply)](Engine&) {
        auto j = jobs_.find(id);
        if (j == jobs_.end()) return;
        auto done = std::move(j->second.events.done);
        jobs_.erase(j);
        if (done) done(ok, reply);
    });
}

// ---- clock, chance, log

double WebHost::nowMs() const { return vh_now(); }

// Dropping 11 bits of a 64-bit draw leaves 53, as many as a double holds exactly. Scaling by 2^-53
// then gives a value from 0 up to but not including 1: a draw of 2^63 gives 0.5.
double WebHost::random() { return static_cast<double>(rng_() >> 11) * 0x1.0p-53; }

void WebHost::log(const std::string& tag) { vh_log(tag.c_str()); }

}  // namespace vessamire

// Called by the page's file input.
extern "C" {
EMSCRIPTEN_KEEPALIVE void vessamire_file_opened(int request, const char* bytes, int length) {
    if (auto* h = vessamire::WebHost::instance()) h->fileOpened(request, std::string(bytes, static_cast<size_t>(length)));
}
// Called by a job's worker that failed (web_host.cpp's vh_watch_worker).
EMSCRIPTEN_KEEPALIVE void vessamire_job_failed(int job, const char* why) {
    if (auto* h = vessamire::WebHost::instance()) h->jobWorkerFailed(job, why ? why : "");
}
// Called by the page's paste event.
EMSCRIPTEN_KEEPALIVE void vessamire_pasted(const char* text) {
    if (auto* h = vessamire::WebHost::instance()) h->pasted(text);
}
EMSCRIPTEN_KEEPALIVE void vessamire_file_cancelled(int request) {
    if (auto* h = vessamire::WebHost::instance()) h->fileCancelled(request);
}
// Called by the page when another tab wrote to local storage.
EMSCRIPTEN_KEEPALIVE void vessamire_store_changed(const char* key) {
    if (auto* h = vessamire::WebHost::instance()) h->storeChangedElsewhere(key);
}
}
