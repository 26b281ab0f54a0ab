/*
 * Turns the host's key, mouse and pad events into one-frame flags and held state that the game
 * polls. Events fill both kinds; stepPad() then works out the pad's moves from them, so it has to
 * run before clearFrame() wipes the presses it reads. clearFrame() keeps what is held, while
 * releaseAll() drops what is held and leaves the one-frame flags alone.
 */
#include "engine/input.h"

#include <algorithm>
#include <cmath>

namespace vessamire {

namespace {

// Listed in the order of PadButton, because the index is cast to the enum and back.
constexpr std::array<const char*, kPadButtons> kButtonNames{"a",    "b",      "x",      "y",      "back",
                                                            "start", "dpup", "dpdown", "dpleft", "dpright"};
constexpr std::array<const char*, kPadAxes> kAxisNames{"leftx", "lefty"};

}  // namespace

std::optional<PadButton> padButtonFromName(std::string_view name) {
    for (int i = 0; i < kPadButtons; ++i)
        if (name == kButtonNames[i]) return static_cast<PadButton>(i);
    return std::nullopt;
}

std::optional<PadAxis> padAxisFromName(std::string_view name) {
    for (int i = 0; i < kPadAxes; ++i)
        if (name == kAxisNames[i]) return static_cast<PadAxis>(i);
    return std::nullopt;
}

const char* padButtonName(PadButton b) { return kButtonNames[static_cast<int>(b)]; }
const char* padAxisName(PadAxis a) { return kAxisNames[static_cast<int>(a)]; }

void Input::mouseDownEvent() {
    mousePressed = true;
    mouseDown = true;
}

void Input::mouseUpEvent() {
    mouseReleased = true;
    mouseDown = false;
}

void Input::keyDownEvent(int code) {
    lastKey = code;
    // Auto-repeat sends more key-downs while held; only the first is a press.
    if (held_.insert(code).second) pressed_.insert(code);
    else repeated_.insert(code);
}

void Input::keyUpEvent(int code) {
    // A key-up for a key not held, as after releaseAll(), counts as no release.
    if (held_.erase(code)) released_.insert(code);
}

void Input::padButtonEvent(PadButton b, bool down) {
    const int i = index(b);
    // Compared with the old state, so a repeated event adds no second press; down and up within
    // one frame set both flags.
    if (down && !padHeld_[i]) padPressed_[i] = true;
    if (!down && padHeld_[i]) padReleased_[i] = true;
    padHeld_[i] = down;
}

void Input::padAxisEvent(PadAxis a, double value) {
    // NaN would pass through clamp, so a non-finite tilt becomes rest.
    axes_[static_cast<int>(a)] = std::isfinite(value) ? std::clamp(value, -1.0, 1.0) : 0.0;
}

double Input::padAxis(PadAxis a) const {
    const double v = axes_[static_cast<int>(a)];
    if (std::abs(v) <= kDeadZone) return 0;
    // Rescaled so the value does not jump at the dead zone's edge: -0.625 gives (0.625 - 0.25) /
    // 0.75 = 0.5, returned as -0.5.
    return std::copysign((std::abs(v) - kDeadZone) / (1 - kDeadZone), v);
}

bool Input::anyPadPressed() const {
    return std::find(padPressed_.begin(), padPressed_.end(), true) != padPressed_.end();
}

std::optional<Direction> Input::stickDirection() const {
    const double x = axes_[static_cast<int>(PadAxis::LeftX)], y = axes_[static_cast<int>(PadAxis::LeftY)];
    const bool across = std::abs(x) >= std::abs(y);
    const Direction d = across ? (x > 0 ? Direction::Right : Direction::Left) : (y > 0 ? Direction::Down : Direction::Up);
    const double tilt = std::max(std::abs(x), std::abs(y));
    // A tilt of 0.4 keeps the direction already in stick_ but cannot start a new one. A centred
    // stick comes out as Left above, and is turned away here by its zero tilt.
    if (tilt >= kStickPush || (stick_ == d && tilt >= kStickLetGo)) return d;
    return std::nullopt;
}

void Input::stepPad() {
    stick_ = stickDirection();
    constexpr PadButton pads[4] = {PadButton::DpadUp, PadButton::DpadDown, PadButton::DpadLeft, PadButton::DpadRight};
    for (int d = 0; d < 4; ++d) {
        const bool held = padHeld_[index(pads[d])] || stick_ == static_cast<Direction>(d);
        heldFrames_[d] = held ? heldFrames_[d] + 1 : 0;
        // 0 on the first held frame and -1 when not held; repeats then fall on 20, 27, 34 and so
        // on.
        const int n = heldFrames_[d] - 1;
        const bool repeat = n >= kRepeatDelay && (n - kRepeatDelay) % kRepeatEvery == 0;
        // A press let go within the frame still moves once.
        moved_[d] = padPressed_[index(pads[d])] || n == 0 || repeat;
    }
}

void Input::clearFrame() {
    mousePressed = false;
    mouseReleased = false;
    pressed_.clear();
    released_.clear();
    repeated_.clear();
    padPressed_.fill(false);
    padReleased_.fill(false);
    moved_.fill(false);
}

void Input::releaseAll() {
    // No release is flagged for these keys, and the next key-down of one counts as a fresh press.
    held_.clear();
    mouseDown = false;
    // A pad let go while the window was away sends nothing either.
    padHeld_.fill(false);
    axes_.fill(0);
    stick_.reset();
    heldFrames_.fill(0);
}

}  // namespace vessamire
