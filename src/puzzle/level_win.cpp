// The level half that runs once the board is solved: the record, the sound,
// the report, the pause and the gathering of the hearts (the panel that
// follows is in level_completion.cpp).
#include "audio/audio.h"
#include "frontend/button.h"
#include "leveldata/level_record.h"
#include "leveldata/md5.h"
#include "progress/logger.h"
#include "puzzle/cog.h"
#include "puzzle/heart.h"
#include "puzzle/level.h"
#include "startup/main.h"

namespace vessamire {

void Level::win() {
    // The record, flushed at once.
    int previousBest = 0;
    if (Main::so) {
        const std::string hash = md5Hex(data ? *data : std::string());
        solvedBefore = record::read(Main::so->data, hash).completed;
        previousBest = record::recordWin(Main::so->data, hash, clicks);
        Main::so->flush();
    }

    winPreviousBest_ = previousBest;
    solvedBoard_ = getWorldData();
    gameOver = true;
    Audio::play("complete");
    Logger::endLevel(id, mode);
    time = -1;
    redoButton->setDisabled(true);
    undoButton->setDisabled(true);
    resetButton->setDisabled(true);
    if (skipButton) skipButton->setDisabled(true);

    // Game-wide, so the panel comes even if the scene has been left.
    auto level = self();
    winAlarms_.push_back(Main::instance()->tweens.alarm(149, [level, previousBest] {
        level->winAlarms_.push_back(Main::instance()->tweens.alarm(50, [level, previousBest] {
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
    if (!panel) creditScore(winPreviousBest_);
    removeCompletionUI();
    gameOver = false;
    clickThrough = false;
    time = 0;
    resetButton->setDisabled(false);
}

void Level::gather() {
    const double grown = Main::instance()->width() / 3.0;
    for (auto& h : hearts()) {
        h->setLayer(-10);
        h->active = false;
        h->sprite->setFrame(0);
        // The scene's tweens may outlive a heart (opening a file replaces them all).
        std::weak_ptr<Heart> wh = h;
        tweens.tween([wh](double v) { if (auto p = wh.lock()) p->x = v; }, h->x, 48, 60, Ease::SineIn);
        tweens.tween([wh](double v) { if (auto p = wh.lock()) p->y = v; }, h->y, 48, 60, Ease::SineIn);
        auto sprite = h->sprite;
        Main::instance()->tweens.tween([sprite](double v) { sprite->scale = v; }, sprite->scale, grown, 60, Ease::SineIn);
        Main::instance()->tweens.tween([sprite](double v) { sprite->originX = v; }, sprite->originX, 4.5, 60,
                                       Ease::SineIn);
    }
}

}  // namespace vessamire
