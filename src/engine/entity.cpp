/*
 * Draws an entity's graphic at its position, tests its hitbox against points and rectangles, and
 * marks its world's drawing state dirty when its layer changes.
 */
#include "engine/entity.h"

#include "engine/world.h"

namespace vessamire {

Entity::Entity(double x, double y, std::shared_ptr<Graphic> g) : x(x), y(y), graphic(std::move(g)) {}

void Entity::render(Bitmap& target, Point camera) {
    if (graphic && graphic->visible) graphic->render(target, {x, y}, camera);
}

bool Entity::containsPoint(double px, double py) const {
    double l = left(), t = top();
    return px >= l && px < l + width && py >= t && py < t + height;
}

bool Entity::overlapsRect(double rx, double ry, double rw, double rh) const {
    // Empty boxes overlap nothing; the negated tests also reject a NaN size.
    if (width <= 0 || height <= 0 || !(rw > 0) || !(rh > 0)) return false;
    double l = left(), t = top();
    // Strict comparisons, so spans 0 to 10 and 10 to 20 touch without overlapping.
    return l < rx + rw && rx < l + width && t < ry + rh && ry < t + height;
}

void Entity::setLayer(int l) {
    if (l == layer_) return;
    layer_ = l;
    // An entity outside a world just keeps the new layer.
    if (world_) world_->drawDirty_ = true;
}

}  // namespace vessamire
