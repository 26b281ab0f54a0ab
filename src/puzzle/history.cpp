/*
 * Keeps a level's clicks as two stacks of cogs, and takes a step back or forward by asking the cog
 * itself to turn. A cog changes stacks only once it accepts the turn, so a refusal leaves stacks
 * and count as they were. The toolbar buttons must be set before the first click or clear.
 */
#include "puzzle/history.h"

#include <cmath>
#include <functional>

#include "context/game.h"
#include "engine/engine.h"
#include "leveldata/solution_code.h"
#include "puzzle/level_board.h"
#include "puzzle/cog.h"
#include "widgets/button.h"

namespace vessamire {

// The click counts at once, whatever go() does, so the caller must wait until no cog turns.
void History::click(const std::shared_ptr<Cog>& cog) {
    undoStack.push_back(cog);
    undoButton->setDisabled(false);
    forgetFuture();
    ++clicks;
    cog->go();
}

void History::undo() {
    if (undoStack.empty()) return;
    auto cog = undoStack.back();
    undoStack.pop_back();
    // With A then B clicked, B moves to the redo stack and `clicks` drops from 2 to 1.
    if (!cog->undo()) {
        undoStack.push_back(cog);
        return;
    }
    --clicks;
    redoStack.push_back(cog);
    undoButton->setDisabled(undoStack.empty());
    redoButton->setDisabled(redoStack.empty());
}

void History::redo() {
    if (redoStack.empty()) return;
    auto cog = redoStack.back();
    redoStack.pop_back();
    if (!cog->redo()) {
        redoStack.push_back(cog);
        return;
    }
    ++clicks;
    undoStack.push_back(cog);
    undoButton->setDisabled(undoStack.empty());
    redoButton->setDisabled(redoStack.empty());
}

// Leaves `clicks` alone; clear() zeroes it.
void History::forgetPast() {
    undoStack.clear();
    undoButton->setDisabled(true);
}

void History::forgetFuture() {
    redoStack.clear();
    redoButton->setDisabled(true);
}

void History::clear() {
    forgetPast();
    forgetFuture();
    clicks = 0;
}

void History::resetStep(bool& reseting, const LevelBoard& board) {
    if (!undoStack.empty()) {
        undo();  // refused while the previous cog turns; tried again next frame
        return;
    }
    // The last undone cog may still be turning though the stack is already empty.
    if (Cog::rotating) return;
    reseting = false;
    auto all = board.cogs();
    if (all.empty()) return;
    // A flourish under the lock: every cog half a turn back, hearts still.
    std::shared_ptr<Cog> first = all.front();
    // One cog holds the lock for all, as every tween lasts the same 12.
    Cog::rotating = first;
    for (auto& c : all) {
        auto sprite = c->sprite;
        std::function<void()> done;
        if (c == first)
            done = [first] {
                // Release only our own hold: a newer scene may have taken the lock since.
                if (Cog::rotating == first) Cog::rotating.reset();
            };
        Game::engine().tweens.tween([sprite](double a) { sprite->angle = a; }, sprite->angle, sprite->angle + 180, 12,
                                    Ease::Linear, std::move(done));
    }
}

std::string History::solutionCode() const {
    std::vector<CogPosition> positions;
    positions.reserve(undoStack.size());
    // Centres are rounded to whole numbers: 47.6 becomes 48.
    for (const auto& cog : undoStack)
        positions.push_back({static_cast<int64_t>(std::llround(cog->x)), static_cast<int64_t>(std::llround(cog->y))});
    return Secret2::encodeSolution(positions);
}

}  // namespace vessamire
