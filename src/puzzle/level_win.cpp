// The level half that runs once the board is solved: the record, the sound,
// the report, the pause and the gathering of the hearts.
#include <cstdint>

#include "audio/audio.h"
#include "frontend/button.h"
#include "leveldata/md5.h"
#include "progress/logger.h"
#include "puzzle/cog.h"
#include "puzzle/heart.h"
#include "puzzle/level.h"
#include "startup/main.h"

namespace vessamire {

namespace {

// A stored count read leniently: anything that is not a number in int range counts as 0.
int storedInt(const nlohmann::json& v) {
    if (v.is_number_integer()) {
        const auto n = v.get<int64_t>();
        return n >= INT32_MIN && n <= INT32_MAX ? static_cast<int>(n) : 0;
    }
    if (v.is_number_unsigned()) {
        const auto n = v.get<uint64_t>();
        return n <= INT32_MAX ? static_cast<int>(n) : 0;
    }
    if (v.is_number_float()) {
        const double d = v.get<double>();
        return d >= INT32_MIN && d <= INT32_MAX ? static_cast<int>(d) : 0;
    }
    return 0;
}

}  // namespace

void Level::win() {
    // 1, 2. The record, flushed at once.
    const std::string hash = md5Hex(data ? *data : std::string());
    int previousBest = 0;
    if (Main::so) {
        auto& store = Main::so->data;
        if (!store["levels"].is_object()) store["levels"] = nlohmann::json::object();
        auto& record = store["levels"][hash];
        if (!record.is_object()) record = nlohmann::json::object();
        record["completed"] = true;
        const auto least = record.find("leastClicks");
        if (least != record.end()) previousBest = storedInt(*least);
        if (previousBest == 0 || clicks < previousBest) record["leastClicks"] = clicks;
        Main::so->flush();
    }

    // 3 to 5.
    gameOver = true;
    Audio::play("complete");
    Logger::endLevel(id, mode);
    time = -1;
    redoButton->setDisabled(true);
    undoButton->setDisabled(true);
    resetButton->setDisabled(true);
    if (skipButton) skipButton->setDisabled(true);

    // 6. Game-wide, so the panel comes even if the scene has been left.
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
    const Pack* pk = pack();
    auto& store = Main::so->data;
    if (pk && id + 1 >= 0 && static_cast<size_t>(id + 1) < pk->md5.size())
        store["lastPlayed"] = pk->md5[id + 1];
    else
        store.erase("lastPlayed");
}

}  // namespace vessamire
