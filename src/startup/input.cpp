// The input questions every scene asks instead of reading the pointer, the
// desktop's press-time button dispatch and the device keys.
#include <exception>
#include <memory>
#include <vector>

#include "frontend/button.h"
#include "frontend/menu.h"
#include "startup/main.h"

namespace vessamire {

bool Main::inputHover() {
    if (!touchscreen) return true;
    if (ignoreNextAction) return false;
    const Input& in = instance()->input;
    // A finger shows what it is on while down, and once more in the frame it lifts.
    return in.mouseDown || in.mouseReleased;
}

bool Main::inputClick() {
    const Input& in = instance()->input;
    if (!touchscreen) return in.mousePressed;
    // A lift counts only after a press the game saw and did not spend elsewhere.
    if (ignoreNextAction || !hadMouseDown) return false;
    return in.mouseReleased;
}

bool Main::anyInput() {
    const Input& in = instance()->input;
    bool any = in.mousePressed || in.anyKeyPressed();
    // The press that dismissed something must not also tap what lies beneath.
    if (touchscreen && in.mousePressed) ignoreNextAction = true;
    return any;
}

void Main::extraMouseListener(MouseEvent& e) {
    if (e.button != 1) return;
    const std::shared_ptr<World> scene = world();
    if (!scene) return;

    // Hold the buttons: a callback may clear the scene while we walk it.
    std::vector<std::shared_ptr<Button>> buttons;
    for (const auto& ent : scene->entities()) {
        if (ent->type != "button") continue;
        if (auto b = std::dynamic_pointer_cast<Button>(ent)) buttons.push_back(std::move(b));
    }

    const double px = e.x + scene->cameraX;
    const double py = e.y + scene->cameraY;
    for (const auto& b : buttons) {
        if (!b->callback || b->disabled()) continue;
        if (!b->hitTest(px, py)) continue;
        auto cb = b->callback;
        try {
            cb();
        } catch (const std::exception& ex) {
            log(std::string(ex.what()) + ": mouse listener");
        } catch (...) {
            log("unknown error: mouse listener");
        }
    }
}

void Main::extraKeyListener(KeyEvent& e) {
    try {
        Host& h = host();
        // A host without these keys reports 0 for them, so a code-0 key is BACK there.
        const int back = h.keyCode("BACK");
        const int menuKey = h.keyCode("MENU");
        const int search = h.keyCode("SEARCH");

        if (e.code == back || e.code == menuKey) {
            auto* menu = dynamic_cast<Menu*>(world().get());
            if (!menu) {
                setWorld(std::make_shared<Menu>());
                e.consumed = true;
            } else if (menu->backButton && !menu->backButton->disabled()) {
                menu->back();
                e.consumed = true;
            }
            // On the menu's main page the key is the host's (leaving the app).
        } else if (e.code == search) {
            e.consumed = true;
        }
    } catch (const std::exception& ex) {
        log(std::string(ex.what()) + ": key listener");
        e.consumed = false;
    } catch (...) {
        log("unknown error: key listener");
        e.consumed = false;
    }
}

}  // namespace vessamire
