#include "frontend/intro.h"

#include "frontend/menu.h"
#include "startup/main.h"

namespace vessamire {

// Placeholder: any press goes on to the menu; the verse screens replace this.
void Intro::update() {
    World::update();
    if (Main::anyInput()) Main::instance()->setWorld(std::make_shared<Menu>());
}

}  // namespace vessamire
