#pragma once
// A heart: sits on a cell centre, turned `rot` quarter turns clockwise from upright.
#include <memory>

#include "engine/entity.h"
#include "engine/graphics.h"

namespace vessamire {

class Cog;

class Heart : public Entity {
public:
    // The heart style: each style takes 8 frames of the sheet.
    static constexpr int heartChoice = 0;

    // A negative rot picks a random orientation.
    Heart(double x = 0, double y = 0, int rot = -1);

    void update() override;
    void render(Bitmap& target, Point camera) override;

    // Frame for the current orientation and beat (beat taken from the scene).
    int currentFrame() const;
    // The tint it is drawn with this frame, highlight included.
    uint32_t drawnTint() const;
    // The tint for its orientation at rest.
    void restTint();

    int rot = 0;
    bool highlight = false;
    std::shared_ptr<Spritemap> sprite;
    // The same sprite; completion animates it under this name.
    std::shared_ptr<Spritemap>& image = sprite;

    // The cog whose turn is carrying this heart, or null at rest.
    Cog* mover = nullptr;

    // Where the heart rests: mid-turn its position is the carrier's centre, but the
    // board at rest (what is saved, what the editor's squares meet) has it where the
    // turn sets it down, turned as the turn leaves it.
    struct Rest {
        double x, y;
        int rot;
    };
    Rest atRest() const;

private:
    // A one-pixel rim in the background colour round the heart's shape, drawn just
    // behind it: invisible on the board, it parts the heart from a cog beneath.
    std::shared_ptr<Spritemap> rim_;
};

}  // namespace vessamire
