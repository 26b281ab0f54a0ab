/*
 * Casts sideways from the scene to its puzzle state, checked at run time.
 */
#include "puzzle/puzzle_state.h"

#include "engine/world.h"

namespace vessamire {

PuzzleState* PuzzleState::of(World* w) { return dynamic_cast<PuzzleState*>(w); }

}  // namespace vessamire
