#include "puzzle/heart.h"

#include "content/pictures.h"
#include "puzzle/cog.h"
#include "puzzle/puzzle_state.h"
#include "context/game.h"
#include "engine/host.h"

namespace vessamire {

namespace {

constexpr int FRAME = 8, RIM_FRAME = FRAME + 2;

// Every frame of the heart sheet grown by a pixel all round (diagonals too), in
// the board's colour, on frames a pixel larger on each side.
std::shared_ptr<const Bitmap> rimSheet() {
    static std::shared_ptr<const Bitmap> sheet = [] {
        const Bitmap& hearts = *assets::pictureBitmap("HEART");
        const int cols = hearts.width() / FRAME, rows = hearts.height() / FRAME;
        auto out = std::make_shared<Bitmap>(cols * RIM_FRAME, rows * RIM_FRAME, 0);
        for (int fy = 0; fy < rows; ++fy)
            for (int fx = 0; fx < cols; ++fx)
                for (int y = 0; y < FRAME; ++y)
                    for (int x = 0; x < FRAME; ++x) {
                        if (hearts.get(fx * FRAME + x, fy * FRAME + y) >> 24 == 0) continue;
                        for (int dy = 0; dy <= 2; ++dy)
                            for (int dx = 0; dx <= 2; ++dx)
                                out->set(fx * RIM_FRAME + x + dx, fy * RIM_FRAME + y + dy, 0xFF000000u | palette::BLACK);
                    }
        return out;
    }();
    return sheet;
}

}  // namespace


Heart::Heart(double x, double y, int r) : Entity(x, y) {
    if (r < 0) {
        r = static_cast<int>(Game::host().random() * 4);
        if (r > 3) r = 3;  // random() is below 1, but stay in range whatever the host says
    }
    rot = r;
    sprite = std::make_shared<Spritemap>(assets::pictureBitmap("HEART"), 8, 8);
    sprite->setFrame(rot % 4 + 8 * heartChoice);
    sprite->centerOrigin();
    graphic = sprite;
    rim_ = std::make_shared<Spritemap>(rimSheet(), RIM_FRAME, RIM_FRAME);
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

Heart::Rest Heart::atRest() const {
    Rest r{x, y, rot};
    if (mover) mover->restingPlace(*this, r.x, r.y, r.rot);
    return r;
}

void Heart::restTint() { sprite->color = rot == 0 ? palette::PINK : palette::WHITE; }

void Heart::update() { sprite->setFrame(currentFrame()); }

uint32_t Heart::drawnTint() const {
    if (!highlight) return sprite->color;
    return sprite->color == palette::PINK ? (palette::PINK & 0xA0A0A0) : palette::GREY;
}

void Heart::render(Bitmap& target, Point camera) {
    // The rim follows the sprite wherever it is drawn and however it is turned; a
    // gathered heart, grown over the whole screen, goes without.
    if (active && visible && sprite->visible) {
        rim_->setFrame(sprite->frame());
        rim_->x = sprite->x;
        rim_->y = sprite->y;
        rim_->scrollX = sprite->scrollX;
        rim_->scrollY = sprite->scrollY;
        rim_->originX = sprite->originX + 1;
        rim_->originY = sprite->originY + 1;
        rim_->angle = sprite->angle;
        rim_->scale = sprite->scale;
        rim_->scaleX = sprite->scaleX;
        rim_->scaleY = sprite->scaleY;
        rim_->flipped = sprite->flipped;
        rim_->alpha = sprite->alpha;
        rim_->render(target, {x, y}, camera);
    }
    // The highlight lasts this frame only; the stored tint stays.
    uint32_t stored = sprite->color;
    sprite->color = drawnTint();
    Entity::render(target, camera);
    sprite->color = stored;
}

}  // namespace vessamire
