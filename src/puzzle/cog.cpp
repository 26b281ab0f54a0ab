#include "puzzle/cog.h"

#include <algorithm>
#include <cmath>

#include "audio/audio.h"
#include "engine/world.h"
#include "leveldata/board_rules.h"
#include "puzzle/heart.h"
#include "content/pictures.h"
#include "puzzle/puzzle_state.h"
#include "context/game.h"
#include "context/game_state.h"
#include "engine/engine.h"

namespace vessamire {

std::shared_ptr<Cog>& Cog::rotating = GameState::current.rotating;
std::vector<Cog*>& Cog::clickGroup_ = GameState::current.clickGroup;

Cog::Cog(double x, double y) : Entity(x, y) {
    sprite = std::make_shared<Spritemap>(assets::pictureBitmap("COG"), 16, 16);
    sprite->setFrame(cogChoice);
    sprite->centerOrigin();
    sprite->color = palette::GREY;
    graphic = sprite;
    centerHitbox(16, 16);
    type = "cog";
}

void Cog::added() {
    // A new board (or a cog placed by hand) never starts under a stale lock.
    rotating.reset();
}

void Cog::removed() {
    // Taken away mid-turn (the editor can): its hearts are set down where the
    // turn found them, so none is left on this corner with a dangling carrier.
    // The lock stays as it is; the next cog added releases it.
    if (!turning_) return;
    turning_ = false;
    for (auto& t : turnTweens_) t->cancel();
    turnTweens_.clear();
    sprite->angle = startAngle_;
    for (auto& c : turnHearts_) {
        Heart& h = *c.heart;
        h.x = x + c.dx;
        h.y = y + c.dy;
        h.sprite->angle = 0;
        h.sprite->centerOrigin();
        h.restTint();
        h.mover = nullptr;
    }
    turnHearts_.clear();
}

bool Cog::inSquare(double hx, double hy) const { return rules::captures(x, y, hx, hy); }

std::vector<std::shared_ptr<Heart>> Cog::capturedHearts() const {
    std::vector<std::shared_ptr<Heart>> out;
    World* w = world();
    if (!w) return out;
    for (const auto& e : w->entities()) {
        if (e->type != "heart") continue;
        auto h = std::dynamic_pointer_cast<Heart>(e);
        if (h && inSquare(h->x, h->y)) out.push_back(h);
    }
    return out;
}

void Cog::settleTurnsInTheWay() {
    if (turning_) finishTurn();
    World* w = world();
    if (!w) return;
    for (const auto& e : w->entities()) {
        auto* k = dynamic_cast<Cog*>(e.get());
        if (!k || k == this || !k->turning_) continue;
        // Turns of the same click stay apart by the partner distance rules.
        if (std::find(clickGroup_.begin(), clickGroup_.end(), k) != clickGroup_.end()) continue;
        for (const Carried& c : k->turnHearts_) {
            const rules::Point<double> d = rules::quarterTurn(c.dx, c.dy, k->change_);
            if (inSquare(c.heart->x, c.heart->y) || inSquare(k->x + d.x, k->y + d.y)) {
                k->finishTurn();
                break;
            }
        }
    }
    // A carrier no longer in the scene still holds its hearts.
    for (auto& h : capturedHearts())
        if (h->mover && h->mover != this) h->mover->finishTurn();
}

Cog* Cog::partnerAt(rules::Partner p) const {
    World* w = world();
    if (!w) return nullptr;
    const rules::Point<double> at = rules::mirrorPoint(p, x, y);
    // The first cog whose hitbox holds the mirror point, and only that one.
    auto* c = dynamic_cast<Cog*>(w->collidePoint("cog", at.x, at.y));
    if (!c || c == this || !rules::partners(p, x, y, c->x, c->y)) return nullptr;
    return c;
}

Cog* Cog::getLinkedCogs() const {
    PuzzleState* s = PuzzleState::of(world());
    if (!s || !s->mirrorX || !s->mirrorY) return nullptr;
    return partnerAt(rules::Partner::Linked);
}

std::vector<Cog*> Cog::getMirroredCogs() const {
    std::vector<Cog*> out;
    PuzzleState* s = PuzzleState::of(world());
    if (!s) return out;
    for (rules::Partner p : rules::partnersFor(s->mirrorX, s->mirrorY))
        if (p != rules::Partner::Linked)
            if (Cog* c = partnerAt(p)) out.push_back(c);
    return out;
}

std::vector<Cog*> Cog::partners() const {
    std::vector<Cog*> out;
    if (Cog* l = getLinkedCogs()) out.push_back(l);
    for (Cog* m : getMirroredCogs()) out.push_back(m);
    return out;
}

bool Cog::hoverTest() const {
    World* w = world();
    return w && Game::inputHover() && containsPoint(w->mouseX(), w->mouseY());
}

void Cog::update() {
    World* w = world();
    if (!w) return;
    PuzzleState* s = PuzzleState::of(w);
    if (s && s->gameOver) {
        over = false;
        if (s->stopSpinHack && x < 48) {
            if (!hack) {
                for (auto& h : capturedHearts()) w->remove(h.get());
                hack = true;
            }
            return;
        }
        sprite->angle -= SPIN_DEGREES;
        return;
    }

    const bool cursorShown = s && s->cursorCog;
    const bool hovered = !cursorShown && hoverTest();
    if (hovered || (cursorShown && s->cursorCog == this)) over = true;
    if (over) {
        // The pointer's shape tells what it is on, not where the keys' cursor is.
        if (!cursorShown) Game::engine().input.cursor = "button";
        if (s && s->litFrame != Game::engine().frameCount()) {
            s->litPoints.clear();
            s->litFrame = Game::engine().frameCount();
        }
        if (!s || s->litPoints.emplace(x, y).second) {
            std::vector<Cog*> group = partners();
            for (Cog* p : group) p->over = true;
            group.push_back(this);
            for (Cog* c : group)
                for (auto& h : c->capturedHearts()) h->highlight = true;
        }
    }
    // Only the cog under the pointer queues itself, never a partner lit by it.
    if (hovered && Game::inputClick() && s) s->actions.push_back(Action::click(std::static_pointer_cast<Cog>(shared_from_this())));
}

void Cog::render(Bitmap& target, Point camera) {
    PuzzleState* s = PuzzleState::of(world());
    bool solved = s && s->gameOver;
    // Grey at rest, so that the white and pink hearts sitting on it stand out; pink
    // while hovered. The art is white, so these are the very colours on screen.
    sprite->color = over && !solved ? palette::PINK : palette::GREY;
    Entity::render(target, camera);
}

bool Cog::go(int change, double speed, bool canDelegate) {
    if (rotating) return false;
    World* w = world();
    PuzzleState* s = PuzzleState::of(w);
    if (s && s->stopSpinHack) speed *= 0.25;
    if (s && s->halfSlowHack && x < 48) speed *= 0.25;

    if (canDelegate) {
        clickGroup_ = {this};
        if (Cog* linked = getLinkedCogs()) {
            linked->go(change, speed, false);
            clickGroup_.push_back(linked);
            rotating.reset();
        }
        for (Cog* m : getMirroredCogs()) {
            m->go(-change, speed, false);
            clickGroup_.push_back(m);
            rotating.reset();
        }
        Audio::play("rotate");
    }

    // A slower turn may still be carrying hearts this one would take, or about
    // to set one down in this square. Running both at once would strand hearts
    // on a corner, so such a turn (this cog's own included) is finished first.
    settleTurnsInTheWay();
    std::vector<std::shared_ptr<Heart>> hearts = capturedHearts();

    if (canDelegate) clickGroup_.clear();
    rotating = std::static_pointer_cast<Cog>(shared_from_this());

    turning_ = true;
    delegated_ = canDelegate;
    change_ = change;
    turnFrames_ = TURN_FRAMES / speed;
    startAngle_ = sprite->angle;
    turnHearts_.clear();
    turnTweens_.clear();

    const double turn = -90.0 * change;  // angles grow anticlockwise
    for (auto& h : hearts) {
        double dx = h->x - x, dy = h->y - y;
        turnHearts_.push_back({h, dx, dy});
        h->x = x;
        h->y = y;
        h->mover = this;
        // Still drawn where it stood, pivoting about this cog's centre.
        h->sprite->originX = h->sprite->width() / 2.0 - dx;
        h->sprite->originY = h->sprite->height() / 2.0 - dy;
        h->sprite->color = palette::WHITE;
        Heart* hp = h.get();
        turnTweens_.push_back(tweens.tween([hp](double a) { hp->sprite->angle = a; }, 0, turn, turnFrames_));
    }
    turnTweens_.push_back(tweens.tween([this](double a) { sprite->angle = a; }, startAngle_, startAngle_ + turn,
                                       turnFrames_, Ease::Linear, [this] { endTurn(); }));
    return true;
}

bool Cog::undo() {
    PuzzleState* s = PuzzleState::of(world());
    return go(-1, s && s->reseting ? 4 : 2);
}

bool Cog::redo() { return go(1, 2); }

void Cog::finishTurn() {
    if (!turning_) return;
    sprite->angle = startAngle_ - 90.0 * change_;
    endTurn();
}

bool Cog::restingPlace(const Heart& h, double& rx, double& ry, int& rrot) const {
    if (!turning_) return false;
    for (const Carried& c : turnHearts_) {
        if (c.heart.get() != &h) continue;
        const rules::Point<double> d = rules::quarterTurn(c.dx, c.dy, change_);
        rx = x + d.x;
        ry = y + d.y;
        rrot = rules::turnedRot(h.rot, change_);
        return true;
    }
    return false;
}

void Cog::endTurn() {
    if (!turning_) return;
    turning_ = false;
    for (auto& t : turnTweens_) t->cancel();
    turnTweens_.clear();
    for (auto& c : turnHearts_) {
        Heart& h = *c.heart;
        h.sprite->angle = 0;
        h.rot = rules::turnedRot(h.rot, change_);
        h.sprite->setFrame(h.currentFrame());
        h.restTint();
        const rules::Point<double> d = rules::quarterTurn(c.dx, c.dy, change_);
        h.x = x + d.x;
        h.y = y + d.y;
        h.sprite->centerOrigin();
        h.mover = nullptr;
    }
    turnHearts_.clear();
    if (delegated_ && rotating.get() == this) rotating.reset();
}

}  // namespace vessamire
