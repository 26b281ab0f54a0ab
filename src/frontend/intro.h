#pragma once
// Placeholder intro until the verse screens land: any input goes to the menu.
#include "engine/world.h"

namespace vessamire {

class Intro : public World {
public:
    explicit Intro(bool outro = false) : outro(outro) {}
    std::string kind() const override { return "Intro"; }
    void update() override;
    bool outro;
};

}  // namespace vessamire
