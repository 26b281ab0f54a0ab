#pragma once
// Playing a screen without a pointer: the arrow keys (or WASD, the d-pad, the
// stick) move a focus among its buttons, read as a pointer player reads the
// screen, and Enter, Space or the pad's A press the focused one. The focus lights
// its button as the pointer's hover does; it shows from the first push and hides
// when the pointer moves or presses, and while it shows the pointer lights nothing,
// so the two never light two buttons. Each screen keeps one ring and calls
// update() before its buttons update.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/graphics.h"
#include "engine/input.h"

namespace vessamire {

class Button;
class World;

class FocusRing {
public:
    // What Enter and Space do while the focus is hidden: show it, or nothing, leaving
    // the keys to the screen (the completion panel's "any key" goes on).
    enum class HiddenKeys { Show, Pass };
    explicit FocusRing(HiddenKeys hidden = HiddenKeys::Show) : hidden_(hidden) {}

    // A button's place on its page.
    struct Box {
        double x = 0, y = 0, w = 0, h = 0;
    };

    // One frame: the buttons of `scene` within the page whose top-left corner is at
    // `page` (scene coordinates) take part. The focus starts on the button it was
    // on, else on `preferred`, else the first.
    // True when this frame's push or press was the focus's.
    bool update(World& scene, Point page, const std::shared_ptr<Button>& preferred = nullptr);
    // Hides the focus and gives the pointer its hover back (a screen that stops calling update()).
    void release(World& scene);

    // Which keys push left and right (engine/navigation.h): on a developer's run the
    // panel leaves the arrows Left and Right to the level's jumps.
    unsigned acrossSources = ~0u;

    bool shown() const { return shown_; }
    std::shared_ptr<Button> focused() const { return focused_.lock(); }

    // The buttons that can take the focus, in reading order: rows top to bottom
    // (a button whose middle is above a row's first button's bottom is in that row),
    // each row left to right. Enabled, visible, with an action, and on the page.
    static std::vector<std::shared_ptr<Button>> order(const World& scene, Point page);
    // Boxes in page coordinates, in reading order, and the focus on box `from`: where a
    // push goes. Left and right step through the order and wrap round at its ends; up
    // and down go to the row above or below (wrapping), to the box whose middle is
    // nearest across.
    static size_t step(const std::vector<Box>& boxes, size_t from, Direction d);

    // {"shown", "on" (caption or icon, null when none), "order" (captions or icons)}.
    nlohmann::json dump() const;

private:
    // Lights the focused button (and any button in its exact place, as the mute
    // overlay over the mute icon) and takes or gives back the pointer's hover.
    void light(World& scene);
    void press();

    HiddenKeys hidden_;
    std::weak_ptr<Button> focused_;
    bool shown_ = false;
    double pointerX_ = 0, pointerY_ = 0;
    std::vector<std::string> labels_;
};

}  // namespace vessamire
