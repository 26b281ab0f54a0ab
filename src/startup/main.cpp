#include "startup/main.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "content/library.h"
#include "audio/audio.h"
#include "context/game_state.h"
#include "engine/text.h"
#include "progress/logger.h"
#include "progress/saved_data.h"
#include "puzzle/level.h"
#include "puzzle/shared_levels.h"
#include "screens/intro.h"
#include "screens/menu.h"
#include "startup/device_platform.h"
#include "widgets/button.h"
#include "widgets/mute_menu.h"

namespace vessamire {

namespace {

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

bool startsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

void Main::registerFont(const std::string& name) {
    if (!Text::hasFont(name)) Text::registerFont(name, std::make_shared<assets::FontArt>(assets::font(name)));
}

Main::ScreenSize Main::screenSizeFor(double w, double h) {
    // A window below the minimum would give scale 0: it gets scale 1 and the
    // minimum logical size, which every layout assumes.
    int scale = std::max(1, static_cast<int>(std::min(w / kMinLogicalWidth, h / kMinLogicalHeight)));
    return {std::max(kMinLogicalWidth, static_cast<int>(std::ceil(w / scale))),
            std::max(kMinLogicalHeight, static_cast<int>(std::ceil(h / scale))), scale};
}

Main::ScreenSize Main::prepare(Host& host) {
    // Whatever an earlier game in this process left behind goes first.
    GameState::reset();
    // The store is opened when the game object is first used.
    so = &host.store("vessamire");

    // Platform detection.
    const DevicePlatform device = DevicePlatform::detect(host);
    isIOS = device.isIOS();
    isAndroid = device.isAndroid();
    touchscreen = device.touchscreen;
    platform = device.name;

    // Game store defaults; nothing is flushed here.
    applyStoreDefaults(*so);

    // Text defaults.
    for (const char* name : {"7x5", "romance", "default"}) registerFont(name);
    Text::defaults = Text::Defaults{"7x5", 8, WHITE};
    Text::setStyle("pink", PINK);

    // The level pack, before anything is sized.
    Level::loadLevels();

    // Screen size and scale.
    double w = host.stageWidth(), h = host.stageHeight();
    if (touchscreen) {
        host.requestFullScreen();  // a refusal is ignored here
        w = host.fullScreenWidth();
        h = host.fullScreenHeight();
        // An Android app keeps to landscape; a browser tab turns with the device.
        if (isAndroid && w < h && host.lockedToLandscape()) std::swap(w, h);
    }
    return screenSizeFor(w, h);
}

Main::Main(Host& host) : Main(host, prepare(host)) {}

Main::Main(Host& host, ScreenSize size) : Engine(host, size.width, size.height, size.scale) {
    // The frame loop: 60 a second, fixed step, on a BLACK screen.
    backgroundColor = BLACK;
    state().main.scenes = this;
}

Main::~Main() {
    if (keyListenerId_) keyDownListeners.remove(keyListenerId_);
    if (mouseListenerId_) mouseDownListeners.remove(mouseListenerId_);
    MuteMenu::reset();
    Audio::reset();
    // Nothing of this game outlives it (the turn lock's cog, the packs, the dump's keys).
    GameState::reset();
}

void Main::menu() { setWorld(std::make_shared<Menu>()); }

void Main::intro(bool outro) { setWorld(std::make_shared<Intro>(outro)); }

void Main::level(int id, const std::string& mode) { setWorld(std::make_shared<Level>(id, mode)); }

void Main::setStageProperties() {
    // Full screen in touch mode, falling back to fit mode.
    if (touchscreen) {
        if (!host().requestFullScreen()) host().setFitMode();
    } else {
        host().setFitMode();
    }
}

void Main::orientationChangeListener(const std::string& target, bool& allow) {
    allow = !(target == "default" || target == "upsideDown");
}

void Main::init() {
    Host& h = host();
    // iOS: keep to landscape. Hosts without orientation just say no.
    if (isIOS) {
        try {
            if (auto o = h.orientation()) {
                if (*o == "default" || *o == "upsideDown") h.setOrientation("rotatedRight");
                else h.setOrientation(*o);
                h.onOrientationChanging([this](const std::string& target) {
                    bool allow = true;
                    orientationChangeListener(target, allow);
                    return allow;
                });
            }
        } catch (...) {
        }
    }

    // The click word.
    if (touchscreen) clicks_string = "Taps";
    clicks_string_lower = lower(clicks_string);

    // Load-address rules.
    std::string address = h.loadAddress();
    if (!address.empty()) {
        if (startsWith(address, "file:///accounts/1000/shared")) {
            antiAliasType = "advanced";
            touchscreen = true;
        } else if (startsWith(address, "file://")) {
        } else if (startsWith(address, "app:/")) {
            touchscreen = true;
        }
    }

    // Sound.
    try {
        Audio::init(*this);
        MuteMenu::init(*this);
    } catch (...) {
        log("audio");
    }
    // Statistics.
    try {
        Logger::connect(*this);
    } catch (...) {
        log("logger");
    }

    // The test dump lists buttons even before the first one is made.
    Button::registerDump();

    // Device keys, everywhere.
    keyListenerId_ = keyDownListeners.add([this](KeyEvent& e) { extraKeyListener(e); });
    // Desktop buttons fire on the raw press.
    if (touchscreen) buttonTweak = false;
    if (buttonTweak) mouseListenerId_ = mouseDownListeners.add([this](MouseEvent& e) { extraMouseListener(e); });

    // The intro (or, for a developer, a level straight away).
    // The first scene is current from the first frame on.
    // A level code given (--code, or the page's "#level=CODE") opens its level first; a refused
    // one is logged and the game starts as ever.
    std::optional<std::string> code;
    if (!settings.levelCode.empty()) code = settings.levelCode;
    else code = SharedLevels::codeInAddress(host().loadAddress());
    if (code) {
        if (std::optional<std::string> refused = SharedLevels::loadCode(*code)) {
            log("level code: " + *refused);
            code.reset();
        }
    }
    if (settings.startLevel >= 0) switchNow(std::make_shared<Level>(settings.startLevel, "normal"));
    else if (code) switchNow(std::make_shared<Level>(0, SharedLevels::CODE));
    else switchNow(std::make_shared<Intro>(false));
}

void Main::update() {
    if (input.mousePressed) hadMouseDown = true;
    Engine::update();
    Audio::update();
    if (input.mouseReleased) {
        hadMouseDown = false;
        ignoreNextAction = false;
    }
}

}  // namespace vessamire
