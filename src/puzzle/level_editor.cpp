#include "puzzle/level_editor.h"

#include <cmath>

#include "context/game.h"
#include "context/game_state.h"
#include "engine/engine.h"
#include "engine/world.h"
#include "puzzle/level_board.h"
#include "puzzle/cog.h"
#include "puzzle/heart.h"

namespace vessamire {

std::optional<Point>& LevelEditor::lastHeart = GameState::current.lastHeart;
bool& LevelEditor::hackBool = GameState::current.hackBool;

namespace {

// Hearts sit on cell centres, 8 apart; the dots show those centres.
constexpr int kCell = 8;
constexpr int kCellCentre = 4;
// Side of the square a piece clears around it as it is placed, and of the one Backspace clears.
constexpr double kHeartClearance = 6;
constexpr double kCogClearance = 14;
constexpr double kEraser = 2;

double snap(double v) { return std::floor(v / 4 + 0.5) * 4; }

bool onStrokeGrid(double a, double b) { return std::fmod(std::fabs(a - b), kCell) == 0; }

Pixel opaque(uint32_t rgb) { return 0xFF000000u | rgb; }

// Held now, or tapped down and up again since the last frame: a tap that short still counts.
bool down(const Input& in, int key) { return in.check(key) || in.pressed(key); }

}  // namespace

Point LevelEditor::snappedMouse() const { return {snap(scene_.mouseX()), snap(scene_.mouseY())}; }

void LevelEditor::frame() {
    const Input& in = Game::engine().input;
    if (down(in, Key::Shift)) {
        const int dx = in.pressed(Key::Right) - in.pressed(Key::Left);
        const int dy = in.pressed(Key::Down) - in.pressed(Key::Up);
        if (dx != 0 || dy != 0) {
            for (auto& c : board_.cogs()) {
                c->x += 4 * dx;
                c->y += 4 * dy;
            }
            for (auto& h : board_.hearts()) {
                h->x += 4 * dx;
                h->y += 4 * dy;
            }
        }
    } else {
        // makeHeart clears it; still set afterwards means no arrow is held and the stroke ends.
        hackBool = true;
        if (down(in, Key::Down)) makeHeart(0);
        if (down(in, Key::Left)) makeHeart(1);
        if (down(in, Key::Up)) makeHeart(2);
        if (down(in, Key::Right)) makeHeart(3);
        if (hackBool) lastHeart.reset();
    }
    if (down(in, Key::Space)) makeCog();
    if (down(in, Key::Backspace)) removeUnderMouse();
}

void LevelEditor::removeMeeting(Point centre, double side) {
    const double half = side / 2, left = centre.x - half, top = centre.y - half;
    // A heart a frozen turn carries is met where that turn sets it down, as it is
    // saved, not on the carrier's centre where its hitbox waits.
    for (auto& h : board_.hearts()) {
        if (!h->collidable) continue;
        const Heart::Rest r = h->atRest();
        const double hl = r.x - h->originX, ht = r.y - h->originY;
        if (hl < left + side && left < hl + h->width && ht < top + side && top < ht + h->height) scene_.remove(h.get());
    }
    for (Entity* e : scene_.collideRectAll("cog", left, top, side, side)) scene_.remove(e);
}

void LevelEditor::makeHeart(int orientation) {
    hackBool = false;
    const Point p = snappedMouse();
    // A stroke stays on the 8-pixel grid through its first heart.
    if (lastHeart && !(onStrokeGrid(lastHeart->x, p.x) && onStrokeGrid(lastHeart->y, p.y))) return;
    lastHeart = p;
    removeMeeting(p, kHeartClearance);
    scene_.add(std::make_shared<Heart>(p.x, p.y, orientation));
    // At once, so the next piece of this frame finds this one.
    scene_.updateLists();
}

void LevelEditor::makeCog() {
    const Point p = snappedMouse();
    removeMeeting(p, kCogClearance);
    scene_.add(std::make_shared<Cog>(p.x, p.y));
    scene_.updateLists();
}

void LevelEditor::removeUnderMouse() {
    removeMeeting(snappedMouse(), kEraser);
    scene_.updateLists();
}

void LevelEditor::drawGrid(Bitmap& target) const {
    // Screen position of a scene point: the camera is the scene point at the top-left.
    const int camX = static_cast<int>(std::floor(scene_.cameraX)), camY = static_cast<int>(std::floor(scene_.cameraY));
    auto firstCentre = [](int from) {
        // The first cell centre whose dot reaches the screen's first pixel.
        int v = from - 1 - kCellCentre;
        int q = v >= 0 ? v / kCell : -((-v + kCell - 1) / kCell);
        return q * kCell + kCellCentre;
    };
    const Pixel grey = opaque(palette::GREY);
    for (int y = firstCentre(camY); y - 1 - camY < target.height(); y += kCell)
        for (int x = firstCentre(camX); x - 1 - camX < target.width(); x += kCell)
            target.fillRect(x - 1 - camX, y - 1 - camY, 2, 2, grey);
    const Point p = snappedMouse();
    target.fillRect(static_cast<int>(p.x) - 1 - camX, static_cast<int>(p.y) - 1 - camY, 2, 2, opaque(palette::PINK));
}

void LevelEditor::drawGuides(Bitmap& target) const {
    const int W = target.width(), H = target.height();
    const Pixel grey = opaque(palette::GREY);
    // Centred on W / 2 and H / 2, where the centred board has its middle.
    target.fillRect(W / 2 - 1, 0, 2, H, grey);
    target.fillRect(0, H / 2 - 1, W, 2, grey);
}

}  // namespace vessamire
