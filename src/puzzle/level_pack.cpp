// The level half that deals in bytes: the pack record and the level data of a scene.
#include <cmath>

#include "content/embedded.h"
#include "context/game_state.h"
#include "leveldata/level_data.h"
#include "leveldata/level_record.h"
#include "leveldata/md5.h"
#include "leveldata/solution_code.h"
#include "puzzle/cog.h"
#include "puzzle/heart.h"
#include "puzzle/level.h"
#include "puzzle/shared_levels.h"
#include "context/game.h"

namespace vessamire {

std::map<std::string, Pack>& Level::levelPacks = GameState::current.levelPacks;

// Pack bytes from the settings win over the embedded asset, and having neither is an error. The
// story is chosen separately and may be missing: then an empty optional is passed on.
void Level::loadLevels() {
    std::string_view packBytes;
    if (Game::settings.packData) {
        packBytes = *Game::settings.packData;
    } else if (auto embedded = assets::find("LEVELS")) {
        packBytes = *embedded;
    } else {
        throw std::runtime_error("no level pack: the asset LEVELS is not embedded");
    }
    std::optional<std::string_view> story;
    if (Game::settings.storyData) story = *Game::settings.storyData;
    else story = assets::find("STORY");
    try {
        loadLevels2("normal", packBytes, story);
    } catch (const std::runtime_error& e) {
        // A developer's own pack is named, so the file to mend is plain.
        if (Game::settings.packData && !Game::settings.packFile.empty())
            throw std::runtime_error(Game::settings.packFile + ": " + e.what());
        throw;
    }
}

void Level::loadLevels2(const std::string& mode, std::string_view bytes, std::optional<std::string_view> story) {
    try {
        // The right side is evaluated first, so a pack that fails to read leaves the mode's
        // earlier entry as it was.
        levelPacks[mode] = readPack(bytes, story);
    } catch (const PackError& e) {
        throw std::runtime_error("level pack \"" + mode + "\": " + e.what());
    }
}

std::string Level::getWorldData() { return board.data(); }

void Level::setWorldData(const std::string& bytes) {
    // Must come first: forgetWin() may credit the old win's score, which it works out from the
    // hash_ and minClicks replaced below.
    forgetWin();
    resetState();
    minClicks = 0;
    hasEdited = true;
    data = bytes;
    // Hashed from the bytes as given, not from the board built out of them, so data cut short
    // keeps its own hash.
    hash_ = md5Hex(bytes);
    board.replace(bytes);
}

Solve Level::makeSolve() const {
    // Read before win() records the new solve, so leastClicks and completed describe the time
    // before it.
    const record::LevelRecord before = record::read(Game::store().data, hash_);
    Solve s{hash_, history.clicks, history.solutionCode(), before.leastClicks, before.completed, {}};
    if (data) s.reportExtra = SharedLevels::reportExtra(mode, *data);
    return s;
}

}  // namespace vessamire
