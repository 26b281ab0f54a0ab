#pragma once
// Polled input: this-frame flags are set by the host between frames and
// cleared by the engine after each frame's update.
#include <set>
#include <string>

namespace vessamire {

// Key codes are the host's; names are looked up through Host::keyCode().
class Input {
public:
    // Called by the host.
    void mouseDownEvent();
    void mouseUpEvent();
    void mouseMoveEvent(double screenX, double screenY) { mouseX = screenX; mouseY = screenY; }
    void keyDownEvent(int code);
    void keyUpEvent(int code);
    void clearFrame();
    // Forget held state (focus loss).
    void releaseAll();

    bool mousePressed = false;   // this frame
    bool mouseReleased = false;  // this frame
    bool mouseDown = false;      // held
    double mouseX = 0, mouseY = 0;  // logical screen pixels

    bool pressed(int code) const { return pressed_.count(code) > 0; }
    bool released(int code) const { return released_.count(code) > 0; }
    bool check(int code) const { return held_.count(code) > 0; }
    bool anyKeyPressed() const { return !pressed_.empty(); }
    int lastKey = 0;

    // "auto" or "button"; the host shows it after each frame.
    std::string cursor = "auto";

private:
    std::set<int> pressed_, released_, held_;
};

}  // namespace vessamire
