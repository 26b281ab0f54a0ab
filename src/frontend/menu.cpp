#include "frontend/menu.h"

#include "engine/text.h"
#include "frontend/intro.h"
#include "startup/main.h"

namespace vessamire {

// Placeholder: a title and a Play entry; the real menu replaces this file.
Menu::Menu() {
    auto title = std::make_shared<Entity>(0, 10, std::make_shared<Text>("Vessamire"));
    title->graphic->setScroll(0);
    add(title);
    backButton = std::make_shared<Button>(1, 1, Button::MENU, [this] { back(); }, "Back", true, true);
    add(backButton);
}

void Menu::update() { World::update(); }

void Menu::back() {}

}  // namespace vessamire
