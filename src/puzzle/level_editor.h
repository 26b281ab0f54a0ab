#pragma once
// The level editor: on a local run, E switches a level scene into a mode in which
// the keyboard places and removes pieces at the mouse position, snapped to the
// board's 4-pixel steps, over a grid of the cell centres.
#include <optional>

#include "engine/graphics.h"

namespace vessamire {

class Bitmap;
class LevelBoard;
class World;

class LevelEditor {
public:
    LevelEditor(World& scene, LevelBoard& board) : scene_(scene), board_(board) {}

    // The stroke, shared by all level scenes (in GameState::current): the last heart
    // painted, and whether no arrow key was held this frame (see docs/glossary.md).
    static std::optional<Point>& lastHeart;
    static bool& hackBool;

    // One frame of editing: arrows paint hearts, Shift with arrows moves the board,
    // Space places a cog, Backspace erases.
    void frame();
    // Placing and removing at the snapped mouse position; a piece clears the ones it meets.
    void makeHeart(int orientation);
    void makeCog();
    void removeUnderMouse();
    // The mouse position in scene coordinates, each rounded to the nearest
    // multiple of 4 (halves up).
    Point snappedMouse() const;
    // The dots of the cell centres and the snapped point; the centre lines while Shift is held.
    void drawGrid(Bitmap& target) const;
    void drawGuides(Bitmap& target) const;

private:
    void removeMeeting(Point centre, double side);
    World& scene_;
    LevelBoard& board_;
};

}  // namespace vessamire
