/*
 * Merges arrow keys, letter keys and the pad into one answer per direction, read from the frame's
 * Input. It keeps no state, so padMoved() is only current once stepPad() has run for the frame.
 */
#include "engine/navigation.h"

#include "engine/engine.h"

namespace vessamire {

namespace {

struct Keys {
    int arrow, letter;
};

Keys keysFor(Direction d) {
    switch (d) {
        case Direction::Up: return {Key::Up, 'W'};
        case Direction::Down: return {Key::Down, 'S'};
        case Direction::Left: return {Key::Left, 'A'};
        case Direction::Right: return {Key::Right, 'D'};
    }
    return {0, 0};
}

bool keyPushed(const Input& in, int code) { return in.pressed(code) || in.repeated(code); }

}  // namespace

bool navPressed(const Input& in, Direction d, unsigned sources) {
    const Keys k = keysFor(d);
    if ((sources & kNavArrows) && keyPushed(in, k.arrow)) return true;
    // With Ctrl or Alt held the letter is passed over, but the pad is still asked below.
    if ((sources & kNavLetters) && keyPushed(in, k.letter) && !in.check(Key::Control) && !in.check(Key::Alt))
        return true;
    return (sources & kNavPad) && in.padMoved(d);
}

std::optional<Direction> navDirection(const Input& in, unsigned sources) {
    // Up and Left pushed together give Up alone.
    for (Direction d : {Direction::Up, Direction::Down, Direction::Left, Direction::Right})
        if (navPressed(in, d, sources)) return d;
    return std::nullopt;
}

bool navConfirmPressed(const Input& in) {
    // Key repeats are left out, so holding Enter confirms once.
    return in.pressed(Key::Enter) || in.pressed(Key::Space) || in.padPressed(PadButton::A);
}

}  // namespace vessamire
