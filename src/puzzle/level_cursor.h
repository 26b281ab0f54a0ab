#pragma once
// The cursor of the keyboard and the game controller in a level: it stands on one
// cog, which lights as the pointer's hover would, and Space, Enter or the pad's A
// clicks that cog through the level's action queue. It shows on the first push
// and hides as soon as the pointer moves or presses, so the pointer's hover and
// the cursor never light a cog together.
#include <memory>
#include <optional>
#include <vector>

#include "engine/graphics.h"
#include "engine/input.h"

namespace vessamire {

class Cog;
class LevelBoard;
class World;

class LevelCursor {
public:
    LevelCursor(World& scene, LevelBoard& board) : scene_(scene), board_(board) {}

    // Where a push from cog `from` goes: the nearest cog in the quarter that way (no
    // farther aside than ahead), else the nearest anywhere ahead. When none lies ahead
    // the board wraps round, as if a copy of it stood beyond that edge: the push goes
    // to the farthest cog on the other side, in its row or column first. Ties go to
    // the cog nearer the line, then the first in reading order. `from` alone stays.
    // (Measured that way, every cog can be reached; weighing the distance aside more
    // leaves the middle of a zigzag out.)
    static size_t step(const std::vector<Point>& cogs, size_t from, Direction d);
    // Where the cursor first shows: the cog nearest the board's centre.
    static size_t start(const std::vector<Point>& cogs);

    // One frame of play. The pointer moving or pressing hides the cursor; a push
    // shows it (on the cog it last stood on, else at the start) or moves it; a
    // choose press clicks its cog, which is returned for the queue. `sources` says
    // which keys push left and right (see engine/navigation.h); up and down take all.
    std::shared_ptr<Cog> frame(const Input& in, unsigned leftRightSources);
    void hide() { shown_ = false; }
    // The cog it stands on while shown, else null.
    Cog* shown() const;
    // The cog it stands on or last stood on, still on the board; else null.
    std::shared_ptr<Cog> cog() const;

private:
    bool pointerActed(const Input& in) const;
    void show(const Input& in);

    World& scene_;
    LevelBoard& board_;
    std::weak_ptr<Cog> cog_;
    bool shown_ = false;
    // The pointer's screen position when the cursor showed: moving it from there hides it.
    double pointerX_ = 0, pointerY_ = 0;
};

}  // namespace vessamire
