// The level's best count proven off the frame: the editor's board as it changes, and a code
// level's board (whose count no pack holds).
#include "context/game.h"
#include "context/game_state.h"
#include "engine/text.h"
#include "leveldata/level_data.h"
#include "puzzle/level.h"
#include "puzzle/shared_levels.h"

namespace vessamire {

int32_t Level::flagWord() const {
    int32_t f = 0;
    if (mirrorX) f |= kMirrorX;
    if (mirrorY) f |= kMirrorY;
    if (stopSpinHack) f |= kStopSpinHack;
    if (halfSlowHack) f |= kHalfSlowHack;
    if (endGameHack) f |= kEndGameHack;
    return f;
}

void Level::proveEdits() {
    // Every change of the board starts its proof afresh; an unchanged one goes on.
    proof.prove(getWorldData(), flagWord());
    clickCounter->setText(proof.text(Game::clicks_string_lower));
}

bool Level::followCodeProof() {
    if (mode != SharedLevels::CODE || hasEdited) return false;
    const std::optional<int> best = SharedLevels::provenBest();
    if (best) minClicks = *best;
    return best.has_value();
}

nlohmann::json Level::proofDump() const {
    if (editing || proof.state() != BoardProof::State::Idle) return proof.dump();
    if (mode == SharedLevels::CODE && Game::state().codeProof) return Game::state().codeProof->dump();
    return nullptr;
}

}  // namespace vessamire
