#include "puzzle/heart.h"

#include "assets/pictures.h"
#include "puzzle/puzzle_state.h"
#include "startup/main.h"

namespace vessamire {


Heart::Heart(double x, double y, int r) : Entity(x, y) {
    if (r < 0) {
        r = static_cast<int>(Main::host().random() * 4);
        if (r > 3) r = 3;  // random() is below 1, but stay in range whatever the host says
    }
    rot = r;
    sprite = std::make_shared<Spritemap>(assets::pictureBitmap("HEART"), 8, 8);
    sprite->setFrame(rot % 4 + 8 * heartChoice);
    sprite->centerOrigin();
    graphic = sprite;
    restTint();
    type = "heart";
    centerHitbox(6, 6);
}

int Heart::currentFrame() const {
    // Valid data has 0 to 3; anything larger is drawn by its quarter turns.
    const int r = rot % 4;
    PuzzleState* s = PuzzleState::of(world());
    bool beat = s && s->beating[r];
    return r + 4 * (beat ? 1 : 0) + 8 * heartChoice;
}

void Heart::restTint() { sprite->color = rot == 0 ? Main::PINK : Main::WHITE; }

void Heart::update() { sprite->setFrame(currentFrame()); }

uint32_t Heart::drawnTint() const {
    if (!highlight) return sprite->color;
    return sprite->color == Main::PINK ? (Main::PINK & 0xA0A0A0) : Main::GREY;
}

void Heart::render(Bitmap& target, Point camera) {
    // The highlight lasts this frame only; the stored tint stays.
    uint32_t stored = sprite->color;
    sprite->color = drawnTint();
    Entity::render(target, camera);
    sprite->color = stored;
}

}  // namespace vessamire
