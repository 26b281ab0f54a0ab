#pragma once
#include <cstddef>
#include <memory>
#include <string>

#include "engine/graphics.h"
#include "engine/tween.h"

namespace vessamire {

class World;

class Entity : public std::enable_shared_from_this<Entity> {
public:
    Entity(double x = 0, double y = 0, std::shared_ptr<Graphic> g = nullptr);
    virtual ~Entity() = default;

    virtual void added() {}
    virtual void removed() {}
    virtual void update() {}
    virtual void render(Bitmap& target, Point camera);

    double x = 0, y = 0;
    std::string type;  // tag for look-ups; empty: none
    bool visible = true;
    bool active = true;
    bool collidable = true;
    std::shared_ptr<Graphic> graphic;

    // Hitbox: width by height, its top-left at (x - originX, y - originY).
    int width = 0, height = 0;
    int originX = 0, originY = 0;
    void setHitbox(int w, int h, int ox = 0, int oy = 0) { width = w; height = h; originX = ox; originY = oy; }
    void centerHitbox(int w, int h) { setHitbox(w, h, w / 2, h / 2); }
    double left() const { return x - originX; }
    double top() const { return y - originY; }
    // Whether a point lies inside the hitbox (edges: left/top inclusive, right/bottom exclusive).
    bool containsPoint(double px, double py) const;
    bool overlapsRect(double rx, double ry, double rw, double rh) const;

    int layer() const { return layer_; }
    void setLayer(int l);

    World* world() const { return world_; }
    TweenList tweens;  // own tweens, advanced before update()

private:
    friend class World;
    World* world_ = nullptr;
    size_t slot_ = 0;              // index in world_'s list
    World* adding_ = nullptr;      // the world whose pending adds hold it
    size_t addSlot_ = 0;           // index in adding_'s pending adds
    World* removingFrom_ = nullptr;  // the world whose pending removals hold it
    int layer_ = 0;
    long order_ = 0;  // insertion order within the world, for drawing
};

}  // namespace vessamire
