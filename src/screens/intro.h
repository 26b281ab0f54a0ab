#pragma once
// The verse that opens the game, and with the outro flag the epitaph that closes
// the story: faded in from black, left for a new menu by any input.
#include <memory>

#include "engine/graphics.h"
#include "engine/world.h"
#include "context/dumpable.h"

namespace vessamire {

class Intro : public World, public Dumpable {
public:
    explicit Intro(bool outro = false);
    std::string kind() const override { return "Intro"; }
    void update() override;
    void dump(nlohmann::json& out) const override;

    bool outro;
    std::shared_ptr<RectGraphic> overlay;
    // Input is ignored while this is set: during the fade-in and once the fade-out began.
    bool leaving = false;

private:
    void next();
};

}  // namespace vessamire
