#pragma once
// What the pieces read from the scene they stand in: the level's flags, the
// heart beat and the action queue. Level provides it; tests use a small world.
#include <array>
#include <deque>
#include <memory>
#include <set>
#include <utility>

namespace vessamire {

class Cog;
class World;

// One entry of the action queue: a click on a cog, or a queued undo or redo.
struct Action {
    enum class Kind { Click, Undo, Redo };
    Kind kind = Kind::Click;
    std::shared_ptr<Cog> cog;  // for Click

    static Action click(std::shared_ptr<Cog> c) { return {Kind::Click, std::move(c)}; }
    static Action undo() { return {Kind::Undo, nullptr}; }
    static Action redo() { return {Kind::Redo, nullptr}; }
};

class PuzzleState {
public:
    virtual ~PuzzleState() = default;

    bool gameOver = false;
    bool mirrorX = false;
    bool mirrorY = false;
    bool stopSpinHack = false;
    bool halfSlowHack = false;
    bool endGameHack = false;
    bool reseting = false;
    // Per heart orientation: whether hearts of it show their beat pose this frame.
    std::array<bool, 4> beating{};
    std::deque<Action> actions;
    // The points whose cogs lit their partners and hearts in frame litFrame: cogs stacked
    // on one point light the same ones, so only the first does the work.
    std::set<std::pair<double, double>> litPoints;
    long litFrame = -1;
    // The cog the keyboard's or the pad's cursor stands on while it shows: it lights
    // as if hovered, and the pointer lights nothing meanwhile.
    const Cog* cursorCog = nullptr;

    // The state of the scene a piece stands in, or null outside a puzzle scene.
    static PuzzleState* of(World* w);
};

}  // namespace vessamire
