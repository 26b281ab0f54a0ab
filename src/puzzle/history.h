#pragma once
// The clicks of a level scene: the count, the undo and redo stacks with their
// toolbar icons, the solution code, and the reset that undoes them one a frame.
// The queue the cogs put their clicks on is the scene's (PuzzleState::actions);
// the scene takes one action a frame from it and hands it here.
#include <memory>
#include <string>
#include <vector>

namespace vessamire {

class LevelBoard;
class Button;
class Cog;

class History {
public:
    // A click on the cog: it starts its turn, and the clicks undone before are forgotten.
    void click(const std::shared_ptr<Cog>& cog);
    // The last click turned back, or the last undone one again; refused (nothing
    // changes) while a turn holds the lock.
    void undo();
    void redo();
    void forgetPast();
    void forgetFuture();
    // No clicks at all: both stacks empty, the count 0.
    void clear();
    // One frame of a reset: the next click undone, and once none is left (and no cog
    // turns) `reseting` ends with every cog's half-turn flourish under the lock.
    void resetStep(bool& reseting, const LevelBoard& board);
    // The solution code of the clicks that count, oldest first, undone ones left out.
    std::string solutionCode() const;

    int clicks = 0;
    std::vector<std::shared_ptr<Cog>> undoStack;
    std::vector<std::shared_ptr<Cog>> redoStack;
    // The toolbar's icons, enabled as the stacks allow; the scene owns them.
    Button* undoButton = nullptr;
    Button* redoButton = nullptr;
};

}  // namespace vessamire
