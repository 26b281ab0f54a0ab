/*
 * Files dump callbacks in the game-wide state, so a reset drops them.
 */
#include "context/dumpable.h"

#include "context/game_state.h"

namespace vessamire::dump {

void add(const std::string& key, std::function<nlohmann::json()> fn) { GameState::current.dumpers[key] = std::move(fn); }

}  // namespace vessamire::dump
