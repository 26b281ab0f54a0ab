#pragma once
// The game object: owns the frame loop and the class-wide state every part reads.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/engine.h"
#include "engine/host.h"
#include "startup/game_state.h"
#include "startup/palette.h"

namespace vessamire {

// Settings fixed on the command line.
struct GameSettings {
    std::string statsUrl;
    std::string siteUrl = "https://vessamire.example.org/";
    std::string alertUrl;
    int startLevel = -1;  // developer: a level to open instead of the intro
    // Developer: pack and story bytes that replace the embedded ones.
    std::optional<std::string> packData, storyData;
    std::string packFile;  // where packData came from, for its errors
};

class Main : public Engine {
public:
    static constexpr uint32_t PINK = palette::PINK;
    static constexpr uint32_t BLACK = palette::BLACK;
    static constexpr uint32_t GREY = palette::GREY;
    static constexpr uint32_t WHITE = palette::WHITE;
    static constexpr unsigned SAVEFILE_VERSION = 1;

    // Platform flags, fixed during start-up (references into GameState::current).
    static bool& touchscreen;
    static bool& isIOS;
    static bool& isAndroid;
    static std::string& platform;
    static bool& buttonTweak;
    static std::string& clicks_string;
    static std::string& clicks_string_lower;
    // Text rasteriser mode: "normal", or "advanced" for the shared-accounts load address.
    static std::string& antiAliasType;
    // The game store "vessamire".
    static Store*& so;
    // Given before the game starts (the command line); the game never resets them.
    static GameSettings settings;

    // Input questions; see input.cpp.
    static bool inputHover();
    static bool inputClick();
    static bool anyInput();

    static Main* instance() { return static_cast<Main*>(Engine::instance()); }
    // The game-wide state; fresh for every game (see game_state.h).
    static GameState& state() { return GameState::current; }
    static Host& host() { return instance()->Engine::host(); }
    // Writes a tag to the debug log.
    static void log(const std::string& tag);
    const std::vector<std::string>& logTags() const { return logTags_; }

    // Construction starts from a fresh GameState, then detects the platform, gives
    // the store its defaults, sets the text defaults, reads the pack, sizes the screen.
    explicit Main(Host& host);
    ~Main() override;
    void setStageProperties();
    void init();
    void update() override;

    void extraKeyListener(KeyEvent& e);
    void extraMouseListener(MouseEvent& e);
    void orientationChangeListener(const std::string& target, bool& allow);

    // Makes an embedded font available to texts by its name (once).
    static void registerFont(const std::string& name);

    // The smallest logical screen the layouts are made for.
    static constexpr int kMinLogicalWidth = 120, kMinLogicalHeight = 100;
    // Computes the scale and logical size for a window of w by h device pixels.
    struct ScreenSize {
        int width, height, scale;
    };
    static ScreenSize screenSizeFor(double w, double h);

private:
    static ScreenSize prepare(Host& host);
    Main(Host& host, ScreenSize size);
    static bool& ignoreNextAction;
    static bool& hadMouseDown;
    std::vector<std::string> logTags_;
    int keyListenerId_ = 0, mouseListenerId_ = 0;
};

}  // namespace vessamire
