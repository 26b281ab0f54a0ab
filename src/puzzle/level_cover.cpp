// The level half that draws the solved board's pink screen. Grown to a third
// of the screen's longer side, every gathered heart covers the whole screen, and
// drawing two dozen of them scaled each frame is many times a frame's budget;
// what the player sees is one colour and what stands in front of it.
#include <algorithm>

#include "puzzle/heart.h"
#include "puzzle/level.h"

namespace vessamire {

Heart* Level::frontHeart() const {
    const auto& order = drawOrder();
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        if ((*it)->visible && (*it)->world() == this && (*it)->type == "heart") return dynamic_cast<Heart*>(*it);
    return nullptr;
}

// Worked out once the heart has held still for a frame (not on each frame of
// the growth), by drawing it alone into a clear picture: if that comes out as
// one opaque colour everywhere, it leaves that colour over whatever is below.
bool Level::heartCoversScreen(Heart& h, const Bitmap& target) {
    if (!h.sprite || h.graphic != h.sprite || !h.sprite->visible || !h.sprite->source()) return false;
    CoverPose pose;
    pose.heart = &h;
    pose.params = h.sprite->drawParams({h.x, h.y}, camera());
    pose.params.tint = h.drawnTint();
    pose.source = h.sprite->source().get();
    pose.clip = h.sprite->clip();
    pose.width = target.width();
    pose.height = target.height();
    if (!(pose == coverPose_)) {
        coverPose_ = pose;
        coverTested_ = covered_ = false;
        return false;
    }
    if (coverTested_) return covered_;
    coverTested_ = true;
    if (coverScratch_.width() != target.width() || coverScratch_.height() != target.height())
        coverScratch_ = Bitmap(target.width(), target.height());
    coverScratch_.clear(0);
    h.render(coverScratch_, camera());
    const Pixel* px = coverScratch_.data();
    const size_t n = static_cast<size_t>(target.width()) * static_cast<size_t>(target.height());
    covered_ = n > 0 && (px[0] >> 24) == 255 && std::all_of(px, px + n, [&](Pixel p) { return p == px[0]; });
    coverColour_ = px[0];
    return covered_;
}

bool Level::drawCoveredScreen(Bitmap& target) {
    Heart* front = visible && gameOver ? frontHeart() : nullptr;
    if (!front || !heartCoversScreen(*front, target)) return false;
    target.clear(coverColour_);
    [[maybe_unused]] auto keep = entities();  // keeps them alive should a render change the lists
    const auto& order = drawOrder();
    auto it = std::find(order.begin(), order.end(), front);
    std::vector<Entity*> inFront(it + 1, order.end());
    for (Entity* e : inFront)
        if (e->visible && e->world() == this) e->render(target, camera());
    return true;
}

}  // namespace vessamire
