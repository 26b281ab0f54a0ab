#include "context/game_state.h"

#include "context/board_proof.h"
#include "engine/tween.h"

namespace vessamire {

GameState GameState::current;

GameState::GameState() = default;
GameState::~GameState() = default;
GameState::GameState(GameState&&) noexcept = default;
GameState& GameState::operator=(GameState&&) noexcept = default;

void GameState::reset() {
    // Swapped out first, so whatever the old values release on their way out
    // (a turning cog, the context menu) finds a clean state if it looks.
    GameState old = std::move(current);
    current = GameState{};
}

}  // namespace vessamire
