#pragma once
// Playing without a pointer: which way the player pushed this frame, by the keys
// or a game controller, and whether they pressed to choose. The level's cursor
// and the focus on the other screens both read these.
#include <optional>

#include "engine/input.h"

namespace vessamire {

// Where a push may come from; combine them with |.
enum NavSource : unsigned {
    kNavArrows = 1,   // the arrow keys
    kNavLetters = 2,  // W, A, S and D; not with Ctrl or Alt held, which make them shortcuts
    kNavPad = 4,      // the d-pad and the left stick
    kNavAll = kNavArrows | kNavLetters | kNavPad,
};

// Pushed this way this frame: a key pressed, or sent again by the system's key
// repeat while held; or the d-pad or the stick, which repeat at the pad's own pace.
bool navPressed(const Input& in, Direction d, unsigned sources = kNavAll);
// The first way pushed this frame, in the order up, down, left, right.
std::optional<Direction> navDirection(const Input& in, unsigned sources = kNavAll);
// Enter or Space pressed, or the pad's A: choose what the cursor or the focus is on.
bool navConfirmPressed(const Input& in);

}  // namespace vessamire
