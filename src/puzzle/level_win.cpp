// The level half that runs once the board is solved: the record, the sound,
// the report, the pause and the gathering of the hearts.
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
        previousBest = record::recordWin(Main::so->data, md5Hex(data ? *data : std::string()), clicks);
        Main::so->flush();
    }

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
    Main::instance()->tweens.alarm(149, [level, previousBest] {
        Main::instance()->tweens.alarm(50, [level, previousBest] {
            level->addCompletionUI(previousBest);
            level->clickThrough = true;
        });
        level->gather();
    });
}

void Level::gather() {
    const double grown = Main::instance()->width() / 3.0;
    for (auto& h : hearts()) {
        h->setLayer(-10);
        h->active = false;
        h->sprite->setFrame(0);
        Heart* hp = h.get();
        tweens.tween([hp](double v) { hp->x = v; }, h->x, 48, 60, Ease::SineIn);
        tweens.tween([hp](double v) { hp->y = v; }, h->y, 48, 60, Ease::SineIn);
        auto sprite = h->sprite;
        Main::instance()->tweens.tween([sprite](double v) { sprite->scale = v; }, sprite->scale, grown, 60, Ease::SineIn);
        Main::instance()->tweens.tween([sprite](double v) { sprite->originX = v; }, sprite->originX, 4.5, 60,
                                       Ease::SineIn);
    }
}

void Level::addCompletionUI(int previousBest) {
    (void)previousBest;  // the result text that uses it belongs to the panel
    if (!Main::so) return;
    // The level to resume becomes the next one; none after the pack's last.
    const Pack* pk = pack();
    std::optional<std::string> next;
    if (pk && id + 1 >= 0 && static_cast<size_t>(id + 1) < pk->md5.size()) next = pk->md5[id + 1];
    record::setResumeHash(Main::so->data, next);
}

}  // namespace vessamire
