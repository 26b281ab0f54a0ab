// The editor half of Level: on a local run, E switches the scene into a mode in
// which the keyboard places and removes pieces at the mouse position.
#include <cmath>

#include "engine/engine.h"
#include "puzzle/cog.h"
#include "puzzle/heart.h"
#include "puzzle/level.h"
#include "context/game.h"

namespace vessamire {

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

Point Level::snappedMouse() const { return {snap(mouseX()), snap(mouseY())}; }

void Level::toggleEditing() {
    editing = !editing;
    if (editing && gameOver && !endGameHack) {
        // A solved board is edited to be played again: the win is called off, and the
        // board comes back as it was solved, before the gathering took its hearts.
        const std::string solved = solvedBoard_;
        forgetWin();
        replacePieces(solved);
    }
    // The pieces stand still while editing; a hover frozen with them would stay lit.
    if (editing) clearHighlightsAndCountTilted();
    // Either way the board is no longer the pack's: never completed, no best to beat.
    hasEdited = true;
    minClicks = 0;
    resetState();
}

void Level::editorFrame() {
    const Input& in = Game::engine().input;
    if (down(in, Key::Shift)) {
        const int dx = in.pressed(Key::Right) - in.pressed(Key::Left);
        const int dy = in.pressed(Key::Down) - in.pressed(Key::Up);
        if (dx != 0 || dy != 0) {
            for (auto& c : cogs()) {
                c->x += 4 * dx;
                c->y += 4 * dy;
            }
            for (auto& h : hearts()) {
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

void Level::removeMeeting(Point centre, double side) {
    const double half = side / 2, left = centre.x - half, top = centre.y - half;
    // A heart a frozen turn carries is met where that turn sets it down, as it is
    // saved, not on the carrier's centre where its hitbox waits.
    for (auto& h : hearts()) {
        if (!h->collidable) continue;
        const Heart::Rest r = h->atRest();
        const double hl = r.x - h->originX, ht = r.y - h->originY;
        if (hl < left + side && left < hl + h->width && ht < top + side && top < ht + h->height) remove(h.get());
    }
    for (Entity* e : collideRectAll("cog", left, top, side, side)) remove(e);
}

void Level::makeHeart(int orientation) {
    hackBool = false;
    const Point p = snappedMouse();
    // A stroke stays on the 8-pixel grid through its first heart.
    if (lastHeart && !(onStrokeGrid(lastHeart->x, p.x) && onStrokeGrid(lastHeart->y, p.y))) return;
    lastHeart = p;
    removeMeeting(p, kHeartClearance);
    add(std::make_shared<Heart>(p.x, p.y, orientation));
    // At once, so the next piece of this frame finds this one.
    updateLists();
}

void Level::makeCog() {
    const Point p = snappedMouse();
    removeMeeting(p, kCogClearance);
    add(std::make_shared<Cog>(p.x, p.y));
    updateLists();
}

void Level::removeUnderMouse() {
    removeMeeting(snappedMouse(), kEraser);
    updateLists();
}

void Level::render(Bitmap& target) {
    if (!editing) {
        if (!drawCoveredScreen(target)) World::render(target);
        return;
    }
    drawEditorGrid(target);
    World::render(target);
    if (Game::engine().input.check(Key::Shift)) drawGuides(target);
}

void Level::drawEditorGrid(Bitmap& target) const {
    // Screen position of a scene point: the camera is the scene point at the top-left.
    const int camX = static_cast<int>(std::floor(cameraX)), camY = static_cast<int>(std::floor(cameraY));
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

void Level::drawGuides(Bitmap& target) const {
    const int W = target.width(), H = target.height();
    const Pixel grey = opaque(palette::GREY);
    // Centred on W / 2 and H / 2, where the centred board has its middle.
    target.fillRect(W / 2 - 1, 0, 2, H, grey);
    target.fillRect(0, H / 2 - 1, W, 2, grey);
}

}  // namespace vessamire
