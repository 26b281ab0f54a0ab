#pragma once
// Placeholder main menu until the real menu (title, level select, credits) lands.
#include <memory>

#include "engine/world.h"
#include "frontend/button.h"

namespace vessamire {

class Menu : public World {
public:
    Menu();
    std::string kind() const override { return "Menu"; }
    void update() override;
    // Back icon: enabled on a sub-page.
    std::shared_ptr<Button> backButton;
    void back();
};

}  // namespace vessamire
