#include "engine/input.h"

namespace vessamire {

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
}

void Input::keyUpEvent(int code) {
    if (held_.erase(code)) released_.insert(code);
}

void Input::clearFrame() {
    mousePressed = false;
    mouseReleased = false;
    pressed_.clear();
    released_.clear();
}

void Input::releaseAll() {
    held_.clear();
    mouseDown = false;
}

}  // namespace vessamire
