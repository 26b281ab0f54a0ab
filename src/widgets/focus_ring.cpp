#include "widgets/focus_ring.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "context/game.h"
#include "context/game_state.h"
#include "engine/engine.h"
#include "engine/navigation.h"
#include "engine/world.h"
#include "widgets/button.h"
#include "widgets/context_menu.h"

namespace vessamire {

namespace {

using Box = FocusRing::Box;

// Screen-fixed buttons stand on every page at their own place.
Box boxOf(const Button& b, Point page) {
    Box box{b.x - b.originX, b.y - b.originY, static_cast<double>(b.width), static_cast<double>(b.height)};
    if (!b.noCamera) {
        box.x -= page.x;
        box.y -= page.y;
    }
    return box;
}

double middleX(const Box& b) { return b.x + b.w / 2; }
double middleY(const Box& b) { return b.y + b.h / 2; }

// Indices of `boxes` by rows, top to bottom, each left to right.
std::vector<std::vector<size_t>> rowsOf(const std::vector<Box>& boxes) {
    std::vector<size_t> byTop(boxes.size());
    std::iota(byTop.begin(), byTop.end(), 0);
    std::stable_sort(byTop.begin(), byTop.end(), [&](size_t a, size_t b) {
        return boxes[a].y != boxes[b].y ? boxes[a].y < boxes[b].y : boxes[a].x < boxes[b].x;
    });
    std::vector<std::vector<size_t>> rows;
    double rowBottom = 0;
    for (size_t i : byTop) {
        if (rows.empty() || middleY(boxes[i]) >= rowBottom) {
            rows.emplace_back();
            rowBottom = boxes[i].y + boxes[i].h;
        }
        rows.back().push_back(i);
    }
    for (auto& row : rows)
        std::stable_sort(row.begin(), row.end(), [&](size_t a, size_t b) { return boxes[a].x < boxes[b].x; });
    return rows;
}

std::string labelOf(const Button& b) {
    std::string caption = b.caption();
    return caption.empty() ? b.iconName() : caption;
}

// Two buttons drawn over each other, as the mute overlay over the mute icon: a
// pointer there lights both, and so does the focus.
bool samePlace(const Button& a, const Button& b) {
    return a.x == b.x && a.y == b.y && a.noCamera == b.noCamera && a.width == b.width && a.height == b.height;
}

std::vector<std::shared_ptr<Button>> allButtons(const World& scene) {
    std::vector<std::shared_ptr<Button>> out;
    for (const auto& e : scene.entities())
        if (auto b = std::dynamic_pointer_cast<Button>(e)) out.push_back(std::move(b));
    return out;
}

}  // namespace

std::vector<std::shared_ptr<Button>> FocusRing::order(const World& scene, Point page) {
    const Engine& game = Game::engine();
    std::vector<std::shared_ptr<Button>> candidates;
    std::vector<Box> boxes;
    for (auto& b : allButtons(scene)) {
        if (!b->visible || b->disabled() || !b->callback) continue;
        const Box box = boxOf(*b, page);
        const double mx = middleX(box), my = middleY(box);
        if (mx < 0 || mx >= game.width() || my < 0 || my >= game.height()) continue;
        candidates.push_back(std::move(b));
        boxes.push_back(box);
    }
    std::vector<std::shared_ptr<Button>> out;
    for (const auto& row : rowsOf(boxes))
        for (size_t i : row) out.push_back(candidates[i]);
    return out;
}

size_t FocusRing::step(const std::vector<Box>& boxes, size_t from, Direction d) {
    const size_t n = boxes.size();
    if (n == 0 || from >= n) return from;
    if (d == Direction::Right) return (from + 1) % n;
    if (d == Direction::Left) return (from + n - 1) % n;
    const auto rows = rowsOf(boxes);
    size_t r = 0;
    while (std::find(rows[r].begin(), rows[r].end(), from) == rows[r].end()) ++r;
    const size_t to = d == Direction::Down ? (r + 1) % rows.size() : (r + rows.size() - 1) % rows.size();
    const double across = middleX(boxes[from]);
    size_t best = rows[to].front();
    for (size_t i : rows[to])
        if (std::abs(middleX(boxes[i]) - across) < std::abs(middleX(boxes[best]) - across)) best = i;
    return best;
}

bool FocusRing::update(World& scene, Point page, const std::shared_ptr<Button>& preferred) {
    const Input& in = Game::engine().input;
    const auto buttons = order(scene, page);
    labels_.clear();
    for (const auto& b : buttons) labels_.push_back(labelOf(*b));
    auto has = [&](const std::shared_ptr<Button>& b) {
        return b && std::find(buttons.begin(), buttons.end(), b) != buttons.end();
    };
    auto first = [&]() { return has(preferred) ? preferred : buttons.empty() ? nullptr : buttons.front(); };

    // The pointer takes over as soon as it moves or presses.
    if (shown_ && (in.mousePressed || in.mouseX != pointerX_ || in.mouseY != pointerY_)) shown_ = false;

    auto current = focused_.lock();
    if (!has(current)) current = nullptr;
    // The page changed under a shown focus (or its button went): it starts afresh there.
    if (!current && shown_) current = first();

    // The right-click menu, while open, stands over the screen: the keys wait.
    const auto& menu = GameState::current.muteMenu.menu;
    const bool waiting = menu && menu->isOpen();
    std::optional<Direction> dir;
    if (!waiting)
        for (Direction d : {Direction::Up, Direction::Down, Direction::Left, Direction::Right}) {
            const bool across = d == Direction::Left || d == Direction::Right;
            if (navPressed(in, d, across ? acrossSources : kNavAll)) {
                dir = d;
                break;
            }
        }
    const bool padConfirm = !waiting && in.padPressed(PadButton::A);
    const bool keyConfirm = !waiting && (in.pressed(Key::Enter) || in.pressed(Key::Space));
    bool took = false, pressing = false;
    if (!shown_ && (dir || padConfirm || (keyConfirm && hidden_ == HiddenKeys::Show))) {
        // The first push only shows where the focus is. Not on what the pointer rests
        // on: a pointer left over a level's menu icon would send a keyboard player away.
        if (!current) current = first();
        shown_ = current != nullptr;
        took = shown_;
        pointerX_ = in.mouseX;
        pointerY_ = in.mouseY;
    } else if (shown_ && current && (dir || padConfirm || keyConfirm)) {
        took = true;
        if (dir) {
            std::vector<Box> boxes;
            for (const auto& b : buttons) boxes.push_back(boxOf(*b, page));
            const size_t at = static_cast<size_t>(std::find(buttons.begin(), buttons.end(), current) - buttons.begin());
            current = buttons[step(boxes, at, *dir)];
        } else {
            pressing = true;
        }
    }
    focused_ = current;
    light(scene);
    if (pressing) press();
    return took;
}

void FocusRing::release(World& scene) {
    shown_ = false;
    light(scene);
}

void FocusRing::light(World& scene) {
    const auto on = shown_ ? focused_.lock() : nullptr;
    for (auto& b : allButtons(scene)) {
        b->pointerHover = !shown_;
        b->focused = on && (b == on || samePlace(*b, *on));
    }
}

void FocusRing::press() {
    auto b = focused_.lock();
    if (!b || !b->callback || b->disabled()) return;
    // The action may replace the callback or take the button out of its scene.
    auto cb = b->callback;
    cb();
}

nlohmann::json FocusRing::dump() const {
    const auto on = shown_ ? focused_.lock() : nullptr;
    return {{"shown", shown_}, {"on", on ? nlohmann::json(labelOf(*on)) : nlohmann::json()}, {"order", labels_}};
}

}  // namespace vessamire
