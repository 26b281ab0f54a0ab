// The level half that runs once the board is solved: the solve, the sound,
// the pause, the gathering of the hearts and the panel (completion_panel.h).
#include <algorithm>

#include "audio/audio.h"
#include "context/game.h"
#include "engine/engine.h"
#include "progress/solve.h"
#include "puzzle/cog.h"
#include "puzzle/heart.h"
#include "puzzle/level.h"
#include "puzzle/shared_levels.h"
#include "widgets/button.h"

namespace vessamire {

void Level::win() {
    // The solve, made once: its record, histogram and report are on disk at once.
    const Solve solve = makeSolve();
    // The day counts towards the streak in the same flush as the record.
    if (mode == SharedLevels::DAILY) SharedLevels::recordDailySolve(Game::store().data, SharedLevels::dailyDate());
    recordSolve(solve);
    solvedBefore = solve.solvedBefore;
    const int previousBest = solve.previousBest;

    winPreviousBest_ = previousBest;
    solvedBoard_ = getWorldData();
    gameOver = true;
    Audio::play("complete");
    time = -1;
    redoButton->setDisabled(true);
    undoButton->setDisabled(true);
    resetButton->setDisabled(true);
    if (skipButton) skipButton->setDisabled(true);

    // Game-wide, so the panel comes even if the scene has been left.
    auto level = self();
    winAlarms_.push_back(Game::engine().tweens.alarm(149, [level, previousBest] {
        level->winAlarms_.push_back(Game::engine().tweens.alarm(50, [level, previousBest] {
            level->addCompletionUI(previousBest);
            level->clickThrough = true;
        }));
        level->gather();
    }));
}

// A file opened over a won board, or editing it, starts play afresh: the pause,
// the gathering and the panel of the old win do not come. The solve itself
// stands (its record and histogram are saved), so its score counts all the same.
void Level::forgetWin() {
    if (!gameOver || endGameHack) return;
    for (auto& a : winAlarms_)
        if (auto t = a.lock()) t->cancel();
    winAlarms_.clear();
    if (!panel) CompletionPanel::creditScore(panelFacts(winPreviousBest_));
    removeCompletionUI();
    gameOver = false;
    clickThrough = false;
    time = 0;
    resetButton->setDisabled(false);
}

CompletionPanel::Facts Level::panelFacts(int previousBest) const {
    CompletionPanel::Facts f;
    f.solve = {hash_, history.clicks, std::string(), previousBest, solvedBefore, std::string()};
    f.minClicks = minClicks;
    // A code level's best is known once proven, even if the proof came in this very frame.
    if (mode == SharedLevels::CODE) {
        const std::optional<int> best = SharedLevels::provenBest();
        f.bestKnown = best.has_value();
        if (best) f.minClicks = *best;
    }
    f.id = id;
    f.mode = mode;
    const Pack* pk = pack();
    if (pk && id + 1 >= 0 && static_cast<size_t>(id + 1) < pk->md5.size()) f.nextHash = pk->md5[id + 1];
    if (data && (mode == SharedLevels::DAILY || mode == SharedLevels::CODE)) f.levelCode = SharedLevels::codeOf(*data);
    return f;
}

void Level::addCompletionUI(int previousBest) { panel = CompletionPanel::show(*this, panelFacts(previousBest)); }

void Level::removeCompletionUI() {
    if (!panel) return;
    panel->remove(*this);
    panel.reset();
}

int Level::getScore(int c) const { return CompletionPanel::scoreFor(c, minClicks); }

void Level::gather() {
    // Grown about its middle until it covers the screen: a third of the width
    // does while the screen is wider than tall; a tall one needs a third of its height.
    const double grown = std::max(Game::engine().width(), Game::engine().height()) / 3.0;
    for (auto& h : hearts()) {
        h->setLayer(-10);
        h->active = false;
        h->sprite->setFrame(0);
        // The scene's tweens may outlive a heart (opening a file replaces them all).
        std::weak_ptr<Heart> wh = h;
        tweens.tween([wh](double v) { if (auto p = wh.lock()) p->x = v; }, h->x, 48, 60, Ease::SineIn);
        tweens.tween([wh](double v) { if (auto p = wh.lock()) p->y = v; }, h->y, 48, 60, Ease::SineIn);
        auto sprite = h->sprite;
        Game::engine().tweens.tween([sprite](double v) { sprite->scale = v; }, sprite->scale, grown, 60, Ease::SineIn);
        Game::engine().tweens.tween([sprite](double v) { sprite->originX = v; }, sprite->originX, 4.5, 60,
                                       Ease::SineIn);
    }
}

}  // namespace vessamire
