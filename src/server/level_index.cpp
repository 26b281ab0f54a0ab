#include "server/level_index.h"

#include "leveldata/level_data.h"
#include "leveldata/solution_code.h"

namespace vessamire::server {

void LevelIndex::addPack(const std::string& name, const Pack& pack) {
    for (size_t i = 0; i < pack.levels.size(); ++i) {
        // The pack's arrays run in parallel, so md5, special and minClicksArray must be as long as
        // levels.
        if (m_byHash.count(pack.md5[i])) continue;
        KnownLevel level;
        level.pack = name;
        level.index = static_cast<int>(i);
        level.hash = pack.md5[i];
        level.flags = pack.special[i];
        level.minClicks = pack.minClicksArray[i];
        LevelData data = readLevelData(pack.levels[i]);
        bool random = false;
        // A negative rotation stands for a random one; a single such heart leaves the level
        // without a board.
        for (const LevelHeart& h : data.hearts) random = random || h.rot < 0;
        if (!random) level.board.emplace(std::move(data.cogs), std::move(data.hearts), level.flags);
        // Stores a position, since pointers would break when the vector grows. It is taken before
        // the push, and the hash is read before level is moved from.
        m_byHash.emplace(level.hash, m_levels.size());
        m_levels.push_back(std::move(level));
    }
}

const KnownLevel* LevelIndex::find(std::string_view hash) const {
    auto it = m_byHash.find(std::string(hash));
    // The pointer leads into m_levels, so a later addPack can invalidate it.
    return it == m_byHash.end() ? nullptr : &m_levels[it->second];
}

Verdict LevelIndex::verify(std::string_view hash, int32_t clicks, std::string_view cogs) const {
    const KnownLevel* level = find(hash);
    if (!level) return {false, "unknown level"};
    return verifyOn(*level, clicks, cogs);
}

Verdict verifyOn(const KnownLevel& known, int32_t clicks, std::string_view cogs) {
    const KnownLevel* level = &known;
    if (!level->board) return {false, "level has hearts of random orientation"};
    DecodedSolution decoded = decodeSolution(cogs, clicks);
    if (decoded.error)
        return {false, std::string(*decoded.error == SolutionCodeError::kWrapped ? "unverifiable code: "
                                                                                 : "malformed code: ") +
                           decoded.reason};
    if (static_cast<int64_t>(decoded.clicks.size()) != clicks)
        return {false, "code holds " + std::to_string(decoded.clicks.size()) + " clicks, report says " +
                           std::to_string(clicks)};
    if (level->flags & kEndGameHack) return {false, "the end game cannot be solved"};

    Board board = *level->board;
    // A level with no heart out of place is solved before any click: only zero clicks count.
    if (board.solved() && clicks > 0) return {false, "solved before click 1"};
    for (size_t i = 0; i < decoded.clicks.size(); ++i) {
        const CogPosition& p = decoded.clicks[i];
        int cog = board.cogAt(p.x, p.y);
        if (cog < 0)
            return {false, "click " + std::to_string(i + 1) + " at (" + std::to_string(p.x) + ", " +
                               std::to_string(p.y) + ") is on no cog"};
        board.click(cog);
        // The game stops taking clicks at the win, so a longer sequence was not played.
        if (board.solved() && i + 1 < decoded.clicks.size())
            return {false, "solved after " + std::to_string(i + 1) + " clicks, not " + std::to_string(clicks)};
    }
    if (!board.solved()) return {false, "hearts not all upright after the clicks"};
    return {true, {}};
}

}  // namespace vessamire::server
