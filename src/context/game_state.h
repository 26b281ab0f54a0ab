#pragma once
// Everything the game keeps class-wide, in one place. The classes reach their
// part under their own names (Game::touchscreen, Cog::rotating, Audio::v ...),
// which are references into GameState::current. The game object resets it all
// in one call as it is constructed and again as it goes, so a second game in
// one process (tests; a browser restart) starts clean, and a value added here
// cannot be left out of the reset.
//
// Not here: the command-line settings (Game::settings, given before the game
// starts), the loading screen's own colour and window (set by each loading
// screen before there is a game), and the text defaults and fonts of the
// engine, which the game sets whole at construction.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/graphics.h"
#include "leveldata/pack.h"

namespace vessamire {

class BoardProof;
class Cog;
class ContextMenu;
class Engine;
class Entity;
class Scenes;
class Store;
class Tween;

struct GameState {
    GameState();
    ~GameState();
    GameState(GameState&&) noexcept;
    GameState& operator=(GameState&&) noexcept;

    // The one game's state.
    static GameState current;
    // Forgets everything: current becomes a fresh GameState.
    static void reset();

    // Platform flags and the click word, fixed during start-up; the input latches.
    struct MainState {
        bool touchscreen = false;
        bool isIOS = false;
        bool isAndroid = false;
        std::string platform;
        bool buttonTweak = true;
        std::string clicks_string = "Clicks";
        std::string clicks_string_lower;
        std::string antiAliasType = "normal";
        Store* so = nullptr;
        bool ignoreNextAction = false;
        bool hadMouseDown = false;
        // The game object, as the way to another scene.
        Scenes* scenes = nullptr;
        // The tags written to the debug log by this game.
        std::vector<std::string> logTags;
    } main;

    // Sound: the envelope, the channels, the music fade, the mute switch.
    struct AudioState {
        Engine* game = nullptr;
        Store* store = nullptr;
        bool mute = false;
        double v = 0;
        int rotateChannel = -1;
        double rotateVolume = 0;
        bool musicPlaying = false;
        // Silent before the first start, so the first start is a fade-in.
        double musicVolume = 0;
        std::shared_ptr<Tween> volTween;
        std::weak_ptr<Entity> muteOverlay;
        // Told of every change of the switch (the right-click menu's caption follows it).
        std::function<void(bool)> muteChanged;
        int keyListener = 0, focusListener = 0;
    } audio;
    // The desktop's right-click menu with its mute item, and the engine it listens to.
    struct MuteMenuState {
        std::shared_ptr<ContextMenu> menu;
        Engine* engine = nullptr;
    } muteMenu;

    // The turn lock.
    std::shared_ptr<Cog> rotating;
    // The cogs of the click being started, while its partners start.
    std::vector<Cog*> clickGroup;
    // The level packs by mode name: "normal", and the one level each of "daily" and "code"
    // once opened.
    std::map<std::string, Pack> levelPacks;
    // The date of the level held in the "daily" pack, "YYYY-MM-DD".
    std::string dailyDate;
    // The proof of the "code" pack's level, which outlives the scenes that play it.
    std::unique_ptr<BoardProof> codeProof;
    // The editor's stroke: the last heart painted, and whether no arrow key was held.
    std::optional<Point> lastHeart;
    bool hackBool = false;
    // The game runs from a local file: the developer keys are on.
    bool isLocal = false;
    // The statistics client: the document in use and where solves go to be reported.
    struct LoggerState {
        nlohmann::json clickStats = nlohmann::json::object();
        std::function<void(const std::string&, int, const std::string&, const std::string&)> queueReport;
        // The network half: the server's base URL (empty: no server), the player
        // id (empty: none), requests whose reply is processed (query, handler),
        // whether one is in flight and from which queue, whether a best map
        // replaced the pack's counts.
        std::string DB;
        std::string uid;
        struct Request {
            std::string q;
            std::function<void(const std::string&)> f;
        };
        std::deque<Request> queueA;
        bool httpActive = false;
        bool inFlightFromA = false;
        bool bestApplied = false;
        // A report was put on the persisted queue and is not yet sent.
        bool reportWaiting = false;
        // The server asked the client to wait (429 or 503): nothing is sent until the wait ends.
        bool waiting = false;
        // Delivered reports taken off the persisted queue since the store was last flushed.
        int removalsUnwritten = 0;
        // The stored document was refused at start-up, so a download is due whenever the last was.
        bool storedRefused = false;
    } logger;
    // Extra top-level keys of the test dump, computed at each dump.
    std::map<std::string, std::function<nlohmann::json()>> dumpers;
};

}  // namespace vessamire
