#include "engine/world.h"

#include <algorithm>

#include "engine/engine.h"

namespace vessamire {

namespace {
// Callbacks of added()/removed() may queue further changes; they are applied
// in the same updateLists() call, up to this many rounds (a guard against an
// entity that re-adds itself forever).
constexpr int kMaxRounds = 64;
}  // namespace

World::~World() {
    for (auto& e : entities_)
        if (e->world_ == this) e->world_ = nullptr;
}

void World::addEntity(std::shared_ptr<Entity> e) {
    if (!e) return;
    for (auto& a : toAdd_)
        if (a == e) return;
    toAdd_.push_back(std::move(e));
}

void World::remove(Entity* e) {
    if (!e) return;
    // Removing what is only about to be added cancels the add.
    std::erase_if(toAdd_, [e](const std::shared_ptr<Entity>& a) { return a.get() == e; });
    // Pointers are only compared, never followed, until found in the list.
    bool inWorld = std::any_of(entities_.begin(), entities_.end(), [e](auto& x) { return x.get() == e; });
    if (inWorld && std::find(toRemove_.begin(), toRemove_.end(), e) == toRemove_.end()) toRemove_.push_back(e);
}

void World::removeAll() {
    removeAllPending_ = true;
    toAdd_.clear();
    toRemove_.clear();
}

void World::updateLists() {
    for (int round = 0; round < kMaxRounds; ++round) {
        if (!removeAllPending_ && toRemove_.empty() && toAdd_.empty()) return;
        bool all = removeAllPending_;
        removeAllPending_ = false;
        auto removes = std::move(toRemove_);
        toRemove_.clear();
        auto adds = std::move(toAdd_);
        toAdd_.clear();

        auto take = [this](Entity* e) {
            auto it = std::find_if(entities_.begin(), entities_.end(), [e](auto& x) { return x.get() == e; });
            if (it == entities_.end()) return;
            std::shared_ptr<Entity> keep = *it;  // alive through removed()
            entities_.erase(it);
            drawDirty_ = true;
            keep->removed();
            if (keep->world_ == this) keep->world_ = nullptr;
        };
        if (all) {
            auto everyone = entities_;
            for (auto& e : everyone) take(e.get());
        }
        for (Entity* e : removes) take(e);
        for (auto& e : adds) {
            if (e->world_ == this) continue;  // already here: stays once
            if (e->world_) {
                // Moving between worlds: leave the old one first.
                World* old = e->world_;
                auto it = std::find(old->entities_.begin(), old->entities_.end(), e);
                if (it != old->entities_.end()) {
                    old->entities_.erase(it);
                    old->drawDirty_ = true;
                    e->removed();
                }
                std::erase(old->toRemove_, e.get());
            }
            e->world_ = this;
            e->order_ = nextOrder_++;
            entities_.push_back(e);
            drawDirty_ = true;
            e->added();
        }
    }
}

void World::update() {
    auto list = entities_;  // entities stay alive while they update
    for (auto& e : list) {
        if (e->world_ != this || !e->active) continue;
        e->tweens.update();
        e->update();
        if (e->graphic && e->graphic->active) e->graphic->update();
    }
}

std::vector<Entity*> World::drawOrder() const {
    if (drawDirty_) {
        drawCache_.clear();
        drawCache_.reserve(entities_.size());
        for (auto& e : entities_) drawCache_.push_back(e.get());
        // Back to front: larger layers first; within a layer, earlier additions first.
        std::sort(drawCache_.begin(), drawCache_.end(), [](const Entity* a, const Entity* b) {
            if (a->layer_ != b->layer_) return a->layer_ > b->layer_;
            return a->order_ < b->order_;
        });
        drawDirty_ = false;
    }
    return drawCache_;
}

void World::render(Bitmap& target) {
    if (!visible) return;
    Point cam = camera();
    auto list = entities_;  // keeps them alive should a render change the lists
    for (Entity* e : drawOrder())
        if (e->visible && e->world_ == this) e->render(target, cam);
}

Entity* World::typeFirst(const std::string& type) const {
    if (type.empty()) return nullptr;
    for (auto& e : entities_)
        if (e->type == type) return e.get();
    return nullptr;
}

std::vector<Entity*> World::getType(const std::string& type) const {
    std::vector<Entity*> out;
    if (type.empty()) return out;
    for (auto& e : entities_)
        if (e->type == type) out.push_back(e.get());
    return out;
}

Entity* World::collidePoint(const std::string& type, double px, double py) const {
    if (type.empty()) return nullptr;
    for (auto& e : entities_)
        if (e->collidable && e->type == type && e->containsPoint(px, py)) return e.get();
    return nullptr;
}

Entity* World::collideRect(const std::string& type, double x, double y, double w, double h) const {
    if (type.empty()) return nullptr;
    for (auto& e : entities_)
        if (e->collidable && e->type == type && e->overlapsRect(x, y, w, h)) return e.get();
    return nullptr;
}

std::vector<Entity*> World::collideRectAll(const std::string& type, double x, double y, double w, double h) const {
    std::vector<Entity*> out;
    if (type.empty()) return out;
    for (auto& e : entities_)
        if (e->collidable && e->type == type && e->overlapsRect(x, y, w, h)) out.push_back(e.get());
    return out;
}

double World::mouseX() const {
    Engine* en = Engine::instance();
    return (en ? en->input.mouseX : 0) + cameraX;
}

double World::mouseY() const {
    Engine* en = Engine::instance();
    return (en ? en->input.mouseY : 0) + cameraY;
}

void World::end() {
    tweens.cancelAll();
    auto all = std::move(entities_);
    entities_.clear();
    auto adds = std::move(toAdd_);
    toAdd_.clear();
    toRemove_.clear();
    removeAllPending_ = false;
    drawCache_.clear();
    drawDirty_ = true;
    for (auto& e : all) e->tweens.cancelAll();
    for (auto& e : adds) e->tweens.cancelAll();
    for (auto& e : all) {
        e->removed();
        if (e->world_ == this) e->world_ = nullptr;
    }
    // What removed() started or queued goes as well.
    tweens.cancelAll();
    for (auto& e : all) e->tweens.cancelAll();
    for (auto& e : toAdd_) e->tweens.cancelAll();
    toAdd_.clear();
    toRemove_.clear();
    removeAllPending_ = false;
    for (auto& e : entities_)
        if (e->world_ == this) e->world_ = nullptr;
    entities_.clear();
}

}  // namespace vessamire
