#pragma once
// The game context: what every part of the game reads and asks without knowing
// the game object. The store, the platform flags, the settings, the log, the
// host and the engine, the input questions, and the way to another scene. The
// game object (startup/main.h) is a Game and sets all of it up as it starts;
// the values live in GameState::current (context/game_state.h), which only the
// few files that keep class-wide values need to include.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "context/palette.h"
#include "engine/host.h"

namespace vessamire {

class Engine;
class Scenes;
struct GameState;

// Settings fixed on the command line.
struct GameSettings {
    std::string statsUrl;
    std::string siteUrl;  // the maker's web site; empty: none, and no entry links to one
    std::string alertUrl;
    int startLevel = -1;  // developer: a level to open instead of the intro
    std::string levelCode;  // a level code to open instead of the intro (else the address's #level=)
    // Developer: pack and story bytes that replace the embedded ones.
    std::optional<std::string> packData, storyData;
    std::string packFile;  // where packData came from, for its errors
};

class Game {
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
    // Desktop buttons fire on the raw press (the game object's mouse listener), not in their update.
    static bool& buttonTweak;
    // The word for a click on screen: "Clicks", or "Taps" in touch mode; and in lower case.
    static std::string& clicks_string;
    static std::string& clicks_string_lower;
    // Text rasteriser mode: "normal", or "advanced" for the shared-accounts load address.
    static std::string& antiAliasType;
    // The game store "vessamire". A game always has it: the game object opens it
    // first thing, and no part of the game runs before (throws std::logic_error
    // when no game is running).
    static Store& store();
    // The pointer behind store() ("so", for the shared object it was once saved
    // in): null while no game runs.
    static Store*& so;
    // Given before the game starts (the command line); the game never resets them.
    static GameSettings settings;

    // Input questions every scene asks instead of reading the pointer.
    // Whether hover effects apply this frame (always on a desktop; under a finger only while it is down).
    static bool inputHover();
    // Whether the pointer clicked this frame (a press on a desktop, a lift in touch mode).
    static bool inputClick();
    // Whether any press, key or game controller button came this frame; in touch mode a press
    // spent here taps nothing beneath.
    static bool anyInput();

    // The running engine (the game object), its host, and the way to another scene.
    static Engine& engine();
    static Host& host();
    static Scenes& scenes();
    // The game-wide state; fresh for every game (see game_state.h).
    static GameState& state();

    // Writes a tag to the debug log (the host's, and the dump's "log").
    static void log(const std::string& tag);
    static const std::vector<std::string>& logTags();

protected:
    // The touch input latches: a press the game saw, and a press already spent.
    static bool& ignoreNextAction;
    static bool& hadMouseDown;
};

}  // namespace vessamire
