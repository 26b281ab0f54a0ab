/*
 * Turns direction and confirm presses into moves over the board's cogs and hands back the cog to
 * click. frame() drives it: pointer activity hides the cursor first, then a push or confirm either
 * shows it or, once shown, moves it through step() or chooses. The cog is held weakly, so one that
 * has left the scene leaves the cursor without a place until start() picks another.
 */
#include "puzzle/level_cursor.h"

#include <cmath>
#include <tuple>

#include "engine/navigation.h"
#include "engine/world.h"
#include "leveldata/board_rules.h"
#include "puzzle/cog.h"
#include "puzzle/level_board.h"

namespace vessamire {

namespace {

// How far `to` lies the way d from `from`, and how far aside.
std::pair<double, double> offsets(Point from, Point to, Direction d) {
    // y grows downwards, so Up negates dy. The first number is negative for a cog lying behind.
    const double dx = to.x - from.x, dy = to.y - from.y;
    switch (d) {
        case Direction::Up: return {-dy, std::fabs(dx)};
        case Direction::Down: return {dy, std::fabs(dx)};
        case Direction::Left: return {-dx, std::fabs(dy)};
        case Direction::Right: return {dx, std::fabs(dy)};
    }
    return {0, 0};
}

}  // namespace

size_t LevelCursor::step(const std::vector<Point>& cogs, size_t from, Direction d) {
    if (from >= cogs.size()) return from;
    size_t best = from;
    // (wraps, out of the quarter that way, distance, aside, y, x): the least wins.
    std::tuple<bool, bool, double, double, double, double> bestKey{};
    for (size_t i = 0; i < cogs.size(); ++i) {
        if (i == from) continue;
        auto [ahead, aside] = offsets(cogs[from], cogs[i], d);
        // A cog exactly level with `from` counts as behind too. Adding the board's size makes the
        // farthest one behind the nearest: 20 behind becomes kBoardPixels - 20, 100 behind
        // kBoardPixels - 100.
        const bool wraps = ahead <= 0;
        if (wraps) ahead += kBoardPixels;
        // false sorts before true, so the quarter outranks distance: 30 ahead and 10 aside beats 5
        // ahead and 8 aside, though the latter is closer.
        const std::tuple key{wraps, aside > ahead, std::hypot(ahead, aside), aside, cogs[i].y, cogs[i].x};
        // best == from means nothing is chosen yet, as i never equals from here; the zeroed
        // bestKey is therefore never compared.
        if (best == from || key < bestKey) {
            best = i;
            bestKey = key;
        }
    }
    return best;
}

size_t LevelCursor::start(const std::vector<Point>& cogs) {
    const double centre = kBoardPixels / 2.0;
    // An empty list also gives 0, so the caller must check for that before indexing.
    size_t best = 0;
    for (size_t i = 1; i < cogs.size(); ++i) {
        auto key = [&](size_t k) {
            return std::tuple{std::hypot(cogs[k].x - centre, cogs[k].y - centre), cogs[k].y, cogs[k].x};
        };
        if (key(i) < key(best)) best = i;
    }
    return best;
}

std::shared_ptr<Cog> LevelCursor::cog() const {
    auto c = cog_.lock();
    // A live pointer is not enough: something else may still hold a cog that has left this scene.
    return c && c->world() == &scene_ ? c : nullptr;
}

Cog* LevelCursor::shown() const { return shown_ ? cog().get() : nullptr; }

bool LevelCursor::pointerActed(const Input& in) const {
    return in.mousePressed || in.mouseX != pointerX_ || in.mouseY != pointerY_;
}

void LevelCursor::show(const Input& in) {
    shown_ = true;
    pointerX_ = in.mouseX;
    pointerY_ = in.mouseY;
    if (cog()) return;
    auto cogs = board_.cogs();
    std::vector<Point> at;
    for (auto& c : cogs) at.push_back({c->x, c->y});
    cog_ = cogs.empty() ? nullptr : cogs[start(at)];
}

std::shared_ptr<Cog> LevelCursor::frame(const Input& in, unsigned leftRightSources) {
    if (shown_ && pointerActed(in)) shown_ = false;
    std::optional<Direction> way;
    // One direction a frame, the first in this order: Up and Right together go Up.
    for (Direction d : {Direction::Up, Direction::Down, Direction::Left, Direction::Right}) {
        const bool across = d == Direction::Left || d == Direction::Right;
        if (navPressed(in, d, across ? leftRightSources : kNavAll)) {
            way = d;
            break;
        }
    }
    const bool choose = navConfirmPressed(in);
    if (!way && !choose) return nullptr;
    if (!shown()) {
        // The first push only shows where the cursor stands.
        show(in);
        return nullptr;
    }
    if (way) {
        auto cogs = board_.cogs();
        std::vector<Point> at;
        size_t from = 0;
        for (size_t i = 0; i < cogs.size(); ++i) {
            at.push_back({cogs[i]->x, cogs[i]->y});
            if (cogs[i] == cog()) from = i;
        }
        cog_ = cogs[step(at, from, *way)];
    }
    // With a push and a confirm in one frame, the cog moved to is the one chosen.
    return choose ? cog() : nullptr;
}

}  // namespace vessamire
