// The desktop's press-time button dispatch and the device keys (the input
// questions themselves are the context's, context/game.cpp).
#include <exception>
#include <memory>
#include <vector>

#include "screens/menu.h"
#include "startup/main.h"
#include "widgets/button.h"

namespace vessamire {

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
                Main::menu();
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
