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
#include "context/game.h"

namespace vessamire {

std::map<std::string, Pack>& Level::levelPacks = GameState::current.levelPacks;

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
        levelPacks[mode] = readPack(bytes, story);
    } catch (const PackError& e) {
        throw std::runtime_error("level pack \"" + mode + "\": " + e.what());
    }
}

std::string Level::getWorldData() {
    std::vector<LevelCog> cs;
    std::vector<LevelHeart> hs;
    // Positions are whole except mid-animation; cut towards zero.
    for (auto& c : cogs()) cs.push_back({static_cast<int64_t>(std::trunc(c->x)), static_cast<int64_t>(std::trunc(c->y))});
    // A heart mid-turn is written where the turn sets it down, as the board will rest.
    for (auto& h : hearts()) {
        const Heart::Rest r = h->atRest();
        hs.push_back({static_cast<int64_t>(std::trunc(r.x)), static_cast<int64_t>(std::trunc(r.y)), r.rot});
    }
    return writeLevelData(cs, hs);
}

void Level::setWorldData(const std::string& bytes) {
    forgetWin();
    resetState();
    minClicks = 0;
    hasEdited = true;
    data = bytes;
    hash_ = md5Hex(bytes);
    replacePieces(bytes);
}

std::string Level::solutionCode() const {
    std::vector<CogPosition> clicks;
    clicks.reserve(undoStack.size());
    for (const auto& cog : undoStack)
        clicks.push_back({static_cast<int64_t>(std::llround(cog->x)), static_cast<int64_t>(std::llround(cog->y))});
    return Secret2::encodeSolution(clicks);
}

Solve Level::makeSolve() const {
    const record::LevelRecord before = record::read(Game::store().data, hash_);
    return {hash_, clicks, solutionCode(), before.leastClicks, before.completed};
}

void Level::replacePieces(const std::string& bytes) {
    for (auto& c : cogs()) remove(c.get());
    for (auto& h : hearts()) remove(h.get());
    // Short data is read as far as it goes; the pieces before the cut stay.
    LevelData d = readLevelData(bytes);
    if (d.capped)
        Game::log("level data: more than " + std::to_string(kMaxLevelPieces) + " pieces, read as far as byte " +
                         std::to_string(d.end));
    for (const LevelCog& c : d.cogs) add(std::make_shared<Cog>(static_cast<double>(c.x), static_cast<double>(c.y)));
    for (const LevelHeart& h : d.hearts)
        add(std::make_shared<Heart>(static_cast<double>(h.x), static_cast<double>(h.y), h.rot));
    updateLists();
}

}  // namespace vessamire
