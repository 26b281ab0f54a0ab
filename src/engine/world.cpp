#include "engine/world.h"

#include <algorithm>

#include "engine/engine.h"

namespace vessamire {

namespace {
// Callbacks of added()/removed() may queue further changes; they are applied
// in the same updateLists() call, up to this many rounds (a guard against an
// entity that re-adds itself forever).
constexpr int kMaxRounds = 64;
// Holes are closed up once there are more of them than entities (and at least
// this many), so closing costs no more than the removals that made them.
constexpr size_t kMinHolesToClose = 32;
}  // namespace

World::~World() {
    for (auto& e : entities_)
        if (e && e->world_ == this) e->world_ = nullptr;
    dropPending();
}

void World::dropPending() {
    auto adds = std::move(toAdd_);
    toAdd_.clear();
    for (auto& e : adds)
        if (e && e->adding_ == this) e->adding_ = nullptr;
    auto removes = std::move(toRemove_);
    toRemove_.clear();
    for (auto& e : removes)
        if (e->removingFrom_ == this) e->removingFrom_ = nullptr;
}

void World::addEntity(std::shared_ptr<Entity> e) {
    if (!e || e->adding_ == this) return;
    if (World* other = e->adding_) {
        // Pending in another world too: the latest add wins.
        other->toAdd_[e->addSlot_].reset();
    }
    e->adding_ = this;
    e->addSlot_ = toAdd_.size();
    toAdd_.push_back(std::move(e));
}

void World::remove(Entity* e) {
    if (!e) return;
    if (e->adding_ == this) {
        // Removing what is only about to be added cancels the add; keep it alive
        // until we are done with it, as the pending list may have been its owner.
        std::shared_ptr<Entity> keep = std::move(toAdd_[e->addSlot_]);
        keep->adding_ = nullptr;
        if (keep->world_ == this && keep->removingFrom_ != this) {
            keep->removingFrom_ = this;
            toRemove_.push_back(keep);
        }
        return;
    }
    if (e->world_ == this && e->removingFrom_ != this) {
        e->removingFrom_ = this;
        toRemove_.push_back(entities_[e->slot_]);
    }
}

void World::removeAll() {
    removeAllPending_ = true;
    dropPending();
}

void World::take(Entity& e) {
    std::shared_ptr<Entity> keep = std::move(entities_[e.slot_]);  // alive through removed()
    --live_;
    drawDirty_ = true;
    keep->removed();
    if (keep->world_ == this) keep->world_ = nullptr;
}

void World::leaveOldWorld(Entity& e) {
    World* old = e.world_;
    std::shared_ptr<Entity> keep = std::move(old->entities_[e.slot_]);
    --old->live_;
    old->drawDirty_ = true;
    // A removal still pending there no longer applies; its list entry is skipped.
    if (e.removingFrom_ == old) e.removingFrom_ = nullptr;
    e.world_ = nullptr;
    keep->removed();
}

void World::updateLists() {
    for (int round = 0; round < kMaxRounds; ++round) {
        if (!removeAllPending_ && toRemove_.empty() && toAdd_.empty()) break;
        bool all = removeAllPending_;
        removeAllPending_ = false;
        auto removes = std::move(toRemove_);
        toRemove_.clear();
        auto adds = std::move(toAdd_);
        toAdd_.clear();
        // From here on these are this round's work: changes asked for by the
        // callbacks below go to the next round.
        for (auto& e : adds)
            if (e && e->adding_ == this) e->adding_ = nullptr;
        for (auto& e : removes)
            if (e->removingFrom_ == this) e->removingFrom_ = nullptr;

        if (all) {
            auto everyone = entities_;
            for (auto& e : everyone)
                if (e && e->world_ == this) take(*e);
        }
        for (auto& e : removes)
            if (e->world_ == this && e->slot_ < entities_.size() && entities_[e->slot_] == e) take(*e);
        for (auto& e : adds) {
            if (!e || e->world_ == this) continue;  // cancelled, or already here: stays once
            if (e->world_) leaveOldWorld(*e);
            e->world_ = this;
            e->order_ = nextOrder_++;
            e->slot_ = entities_.size();
            entities_.push_back(e);
            ++live_;
            drawDirty_ = true;
            e->added();
        }
    }
    closeHoles();
}

void World::closeHoles() {
    const size_t holes = entities_.size() - live_;
    if (holes < kMinHolesToClose || holes <= live_) return;
    size_t to = 0;
    for (size_t from = 0; from < entities_.size(); ++from) {
        if (!entities_[from]) continue;
        entities_[from]->slot_ = to;
        if (from != to) entities_[to] = std::move(entities_[from]);
        ++to;
    }
    entities_.resize(to);
}

void World::update() {
    auto list = entities_;  // entities stay alive while they update
    for (auto& e : list) {
        if (!e || e->world_ != this || !e->active) continue;
        e->tweens.update();
        e->update();
        if (e->graphic && e->graphic->active) e->graphic->update();
    }
}

std::vector<Entity*> World::drawOrder() const {
    if (drawDirty_) {
        drawCache_.clear();
        drawCache_.reserve(live_);
        for (auto& e : entities()) drawCache_.push_back(e.get());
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
    for (auto& e : entities())
        if (e->type == type) return e.get();
    return nullptr;
}

std::vector<Entity*> World::getType(const std::string& type) const {
    std::vector<Entity*> out;
    if (type.empty()) return out;
    for (auto& e : entities())
        if (e->type == type) out.push_back(e.get());
    return out;
}

Entity* World::collidePoint(const std::string& type, double px, double py) const {
    if (type.empty()) return nullptr;
    for (auto& e : entities())
        if (e->collidable && e->type == type && e->containsPoint(px, py)) return e.get();
    return nullptr;
}

Entity* World::collideRect(const std::string& type, double x, double y, double w, double h) const {
    if (type.empty()) return nullptr;
    for (auto& e : entities())
        if (e->collidable && e->type == type && e->overlapsRect(x, y, w, h)) return e.get();
    return nullptr;
}

std::vector<Entity*> World::collideRectAll(const std::string& type, double x, double y, double w, double h) const {
    std::vector<Entity*> out;
    if (type.empty()) return out;
    for (auto& e : entities())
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
    live_ = 0;
    auto adds = toAdd_;
    dropPending();
    removeAllPending_ = false;
    drawCache_.clear();
    drawDirty_ = true;
    for (auto& e : all)
        if (e) e->tweens.cancelAll();
    for (auto& e : adds)
        if (e) e->tweens.cancelAll();
    for (auto& e : all) {
        if (!e) continue;
        e->removed();
        if (e->world_ == this) e->world_ = nullptr;
    }
    // What removed() started or queued goes as well.
    tweens.cancelAll();
    for (auto& e : all)
        if (e) e->tweens.cancelAll();
    for (auto& e : toAdd_)
        if (e) e->tweens.cancelAll();
    dropPending();
    removeAllPending_ = false;
    for (auto& e : entities_)
        if (e && e->world_ == this) e->world_ = nullptr;
    entities_.clear();
    live_ = 0;
}

}  // namespace vessamire
