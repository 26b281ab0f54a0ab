#pragma once
// Polled input: this-frame flags are set by the host between frames and
// cleared by the engine after each frame's update.
#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace vessamire {

// A game controller's buttons and its left stick, as SDL's game controller
// interface names them ("a", "dpup", "leftx"): A is the bottom face button.
enum class PadButton { A, B, X, Y, Back, Start, DpadUp, DpadDown, DpadLeft, DpadRight };
constexpr int kPadButtons = 10;
enum class PadAxis { LeftX, LeftY };
constexpr int kPadAxes = 2;
// The four ways a cursor or a focus moves.
enum class Direction { Up, Down, Left, Right };

std::optional<PadButton> padButtonFromName(std::string_view name);
std::optional<PadAxis> padAxisFromName(std::string_view name);
const char* padButtonName(PadButton b);
const char* padAxisName(PadAxis a);

// Key codes are the host's; names are looked up through Host::keyCode().
class Input {
public:
    // Called by the host.
    void mouseDownEvent();
    void mouseUpEvent();
    void mouseMoveEvent(double screenX, double screenY) { mouseX = screenX; mouseY = screenY; }
    void keyDownEvent(int code);
    void keyUpEvent(int code);
    void padButtonEvent(PadButton b, bool down);
    // A stick's tilt, -1 (left, up) to 1 (right, down).
    void padAxisEvent(PadAxis a, double value);
    // Once a frame, after the host's events: which directions move this frame.
    void stepPad();
    void clearFrame();
    // Forget held state (focus loss).
    void releaseAll();

    bool mousePressed = false;   // this frame
    bool mouseReleased = false;  // this frame
    bool mouseDown = false;      // held
    double mouseX = 0, mouseY = 0;  // logical screen pixels

    bool pressed(int code) const { return pressed_.count(code) > 0; }
    bool released(int code) const { return released_.count(code) > 0; }
    // The key-down a held key sends again (the system's key repeat) came this frame.
    bool repeated(int code) const { return repeated_.count(code) > 0; }
    bool check(int code) const { return held_.count(code) > 0; }
    bool anyKeyPressed() const { return !pressed_.empty(); }
    int lastKey = 0;

    bool padPressed(PadButton b) const { return padPressed_[index(b)]; }  // this frame
    bool padReleased(PadButton b) const { return padReleased_[index(b)]; }
    bool padHeld(PadButton b) const { return padHeld_[index(b)]; }
    bool anyPadPressed() const;
    // The stick past its dead zone: 0 inside it, then rising to 1 at full tilt.
    double padAxis(PadAxis a) const;
    // The d-pad or the stick moves this way this frame: on the frame it is
    // pushed, then, held, after a pause and again at a steady pace.
    bool padMoved(Direction d) const { return moved_[static_cast<int>(d)]; }

    static constexpr double kDeadZone = 0.25;
    // A tilt this far pushes a direction; it lets go below kStickLetGo, so a
    // stick resting near the line does not flicker.
    static constexpr double kStickPush = 0.5, kStickLetGo = 0.35;
    // Frames: the pause before a held direction repeats, then the pace (about 8 a second).
    static constexpr int kRepeatDelay = 20, kRepeatEvery = 7;

    // "auto" or "button"; the host shows it after each frame.
    std::string cursor = "auto";

private:
    static int index(PadButton b) { return static_cast<int>(b); }
    // The direction the stick pushes, if any.
    std::optional<Direction> stickDirection() const;

    std::set<int> pressed_, released_, repeated_, held_;
    std::array<bool, kPadButtons> padPressed_{}, padReleased_{}, padHeld_{};
    std::array<double, kPadAxes> axes_{};
    std::optional<Direction> stick_;
    std::array<int, 4> heldFrames_{};  // how long each direction has been held
    std::array<bool, 4> moved_{};
};

}  // namespace vessamire
