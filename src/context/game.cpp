#include "context/game.h"

#include <stdexcept>

#include "context/game_state.h"
#include "engine/engine.h"
#include "engine/host.h"

namespace vessamire {

bool& Game::touchscreen = GameState::current.main.touchscreen;
bool& Game::isIOS = GameState::current.main.isIOS;
bool& Game::isAndroid = GameState::current.main.isAndroid;
std::string& Game::platform = GameState::current.main.platform;
bool& Game::buttonTweak = GameState::current.main.buttonTweak;
std::string& Game::clicks_string = GameState::current.main.clicks_string;
std::string& Game::clicks_string_lower = GameState::current.main.clicks_string_lower;
std::string& Game::antiAliasType = GameState::current.main.antiAliasType;
Store*& Game::so = GameState::current.main.so;
GameSettings Game::settings;
bool& Game::ignoreNextAction = GameState::current.main.ignoreNextAction;
bool& Game::hadMouseDown = GameState::current.main.hadMouseDown;

Store& Game::store() {
    if (!so) throw std::logic_error("no game store: no game is running");
    return *so;
}

Engine& Game::engine() { return *Engine::instance(); }

Host& Game::host() { return engine().host(); }

Scenes& Game::scenes() {
    Scenes* s = GameState::current.main.scenes;
    if (!s) throw std::logic_error("no game to switch scenes");
    return *s;
}

GameState& Game::state() { return GameState::current; }

void Game::log(const std::string& tag) {
    if (Engine* e = Engine::instance()) {
        GameState::current.main.logTags.push_back(tag);
        e->host().log(tag);
    }
}

const std::vector<std::string>& Game::logTags() { return GameState::current.main.logTags; }

bool Game::inputHover() {
    if (!touchscreen) return true;
    if (ignoreNextAction) return false;
    const Input& in = engine().input;
    // A finger shows what it is on while down, and once more in the frame it lifts.
    return in.mouseDown || in.mouseReleased;
}

bool Game::inputClick() {
    const Input& in = engine().input;
    if (!touchscreen) return in.mousePressed;
    // A lift counts only after a press the game saw and did not spend elsewhere.
    if (ignoreNextAction || !hadMouseDown) return false;
    return in.mouseReleased;
}

bool Game::anyInput() {
    const Input& in = engine().input;
    bool any = in.mousePressed || in.anyKeyPressed() || in.anyPadPressed();
    // The press that dismissed something must not also tap what lies beneath.
    if (touchscreen && in.mousePressed) ignoreNextAction = true;
    return any;
}

}  // namespace vessamire
