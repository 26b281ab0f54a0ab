#pragma once
// A scene: entities by layer (smaller layer in front; later additions in front
// within a layer), with pending adds and removes applied by updateLists().
#include <memory>
#include <string>
#include <vector>

#include "engine/entity.h"
#include "engine/tween.h"

namespace vessamire {

class World : public std::enable_shared_from_this<World> {
public:
    // Entities that outlive the world forget it.
    virtual ~World();

    virtual void begin() {}
    // Drops tweens and entities so no ownership cycle outlives the scene.
    virtual void end();
    // Default: update every active entity (its tweens, then itself, then its graphic).
    virtual void update();
    virtual void render(Bitmap& target);
    // Short class name, for the test dump.
    virtual std::string kind() const { return "World"; }

    template <class T>
    std::shared_ptr<T> add(std::shared_ptr<T> e) {
        addEntity(e);
        return e;
    }
    void addEntity(std::shared_ptr<Entity> e);
    void remove(Entity* e);
    void removeAll();
    void updateLists();

    // Look-ups among entities already in the world, in list order.
    Entity* typeFirst(const std::string& type) const;
    std::vector<Entity*> getType(const std::string& type) const;
    Entity* collidePoint(const std::string& type, double px, double py) const;
    Entity* collideRect(const std::string& type, double x, double y, double w, double h) const;
    std::vector<Entity*> collideRectAll(const std::string& type, double x, double y, double w, double h) const;
    // Every entity in the world, in list (insertion) order.
    const std::vector<std::shared_ptr<Entity>>& entities() const { return entities_; }
    // Drawing order: back to front.
    std::vector<Entity*> drawOrder() const;
    size_t count() const { return entities_.size(); }

    double cameraX = 0, cameraY = 0;
    Point camera() const { return {cameraX, cameraY}; }
    // Pointer in scene coordinates (screen position plus camera).
    double mouseX() const;
    double mouseY() const;

    TweenList tweens;
    bool active = true;
    bool visible = true;

private:
    friend class Entity;
    std::vector<std::shared_ptr<Entity>> entities_, toAdd_;
    std::vector<Entity*> toRemove_;
    bool removeAllPending_ = false;
    long nextOrder_ = 0;
    mutable std::vector<Entity*> drawCache_;  // drawOrder(), redone after list or layer changes
    mutable bool drawDirty_ = true;
};

}  // namespace vessamire
