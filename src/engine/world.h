#pragma once
// A scene: entities by layer (smaller layer in front; later additions in front
// within a layer), with pending adds and removes applied by updateLists().
//
// Adding and removing cost the same however many entities the scene holds: an
// entity knows its own slot, a removal leaves a hole, and the holes are closed
// up only once they outnumber the entities, so a level file of many pieces
// opens in one pass.
#include <memory>
#include <string>
#include <vector>

#include "engine/entity.h"
#include "engine/tween.h"

namespace vessamire {

// The entities of a world in list (insertion) order, skipping the holes left by removals.
class EntityList {
public:
    using Slots = std::vector<std::shared_ptr<Entity>>;
    class iterator {
    public:
        iterator(Slots::const_iterator at, Slots::const_iterator end) : at_(at), end_(end) { skip(); }
        const std::shared_ptr<Entity>& operator*() const { return *at_; }
        const std::shared_ptr<Entity>* operator->() const { return &*at_; }
        iterator& operator++() {
            ++at_;
            skip();
            return *this;
        }
        bool operator==(const iterator& o) const { return at_ == o.at_; }
        bool operator!=(const iterator& o) const { return at_ != o.at_; }

    private:
        void skip() {
            while (at_ != end_ && !*at_) ++at_;
        }
        Slots::const_iterator at_, end_;
    };

    EntityList(const Slots& slots, size_t live) : slots_(slots), live_(live) {}
    iterator begin() const { return {slots_.begin(), slots_.end()}; }
    iterator end() const { return {slots_.end(), slots_.end()}; }
    size_t size() const { return live_; }
    bool empty() const { return live_ == 0; }

private:
    const Slots& slots_;
    size_t live_;
};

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
    // `e` is an entity that is alive (or null); one in no list of this world is left alone.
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
    EntityList entities() const { return {entities_, live_}; }
    // Drawing order: back to front.
    std::vector<Entity*> drawOrder() const;
    size_t count() const { return live_; }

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
    // Takes a member out of the list (its slot becomes a hole) and tells it.
    void take(Entity& e);
    // Leaves another world that holds `e`, on its way here.
    static void leaveOldWorld(Entity& e);
    void closeHoles();
    // Forgets the pending lists, clearing what the entities know of them.
    void dropPending();

    std::vector<std::shared_ptr<Entity>> entities_;  // with holes (null) where members left
    size_t live_ = 0;
    std::vector<std::shared_ptr<Entity>> toAdd_;     // with holes where an add was cancelled
    std::vector<std::shared_ptr<Entity>> toRemove_;  // owning, so a removal never follows a dead pointer
    bool removeAllPending_ = false;
    long nextOrder_ = 0;
    mutable std::vector<Entity*> drawCache_;  // drawOrder(), redone after list or layer changes
    mutable bool drawDirty_ = true;
};

}  // namespace vessamire
