/*
 * Finds the cogs and hearts of a scene by casting its entities, keeping no list of its own, so
 * each call reflects the scene's entity list at that moment. The same two lookups feed the win
 * count, the writing of level data and the swap of one board for another.
 */
#include "puzzle/level_board.h"

#include <cmath>

#include "context/game.h"
#include "engine/world.h"
#include "leveldata/level_data.h"
#include "puzzle/cog.h"
#include "puzzle/heart.h"

namespace vessamire {

std::vector<std::shared_ptr<Cog>> LevelBoard::cogs() const {
    std::vector<std::shared_ptr<Cog>> out;
    for (const auto& e : scene_.entities())
        if (auto c = std::dynamic_pointer_cast<Cog>(e)) out.push_back(c);
    return out;
}

std::vector<std::shared_ptr<Heart>> LevelBoard::hearts() const {
    std::vector<std::shared_ptr<Heart>> out;
    for (const auto& e : scene_.entities())
        if (auto h = std::dynamic_pointer_cast<Heart>(e)) out.push_back(h);
    return out;
}

int LevelBoard::clearHighlightsAndCountTilted() const {
    for (auto& c : cogs()) c->over = false;
    int tilted = 0;
    for (auto& h : hearts()) {
        h->highlight = false;
        // Only rot 0 is upright: hearts at 0, 1, 0 and 3 give 2.
        if (h->rot != 0) ++tilted;
    }
    return tilted;
}

std::string LevelBoard::data() const {
    std::vector<LevelCog> cs;
    std::vector<LevelHeart> hs;
    // Positions are whole except mid-animation; cut towards zero.
    for (auto& c : cogs()) cs.push_back({static_cast<int64_t>(std::trunc(c->x)), static_cast<int64_t>(std::trunc(c->y))});
    for (auto& h : hearts()) {
        const Heart::Rest r = h->atRest();
        hs.push_back({static_cast<int64_t>(std::trunc(r.x)), static_cast<int64_t>(std::trunc(r.y)), r.rot});
    }
    return writeLevelData(cs, hs);
}

void LevelBoard::replace(const std::string& bytes) {
    // cogs() and hearts() return copies that share ownership, so removing pieces from the scene
    // does not disturb these loops.
    for (auto& c : cogs()) scene_.remove(c.get());
    for (auto& h : hearts()) scene_.remove(h.get());
    // Short data is read as far as it goes; the pieces before the cut stay.
    LevelData d = readLevelData(bytes);
    // Passing the cap is only logged; the pieces read up to that byte are still placed below.
    if (d.capped)
        Game::log("level data: more than " + std::to_string(kMaxLevelPieces) + " pieces, read as far as byte " +
                  std::to_string(d.end));
    for (const LevelCog& c : d.cogs) scene_.add(std::make_shared<Cog>(static_cast<double>(c.x), static_cast<double>(c.y)));
    for (const LevelHeart& h : d.hearts)
        scene_.add(std::make_shared<Heart>(static_cast<double>(h.x), static_cast<double>(h.y), h.rot));
    // At once, so a cogs() or hearts() call later in the same frame finds the new pieces.
    scene_.updateLists();
}

}  // namespace vessamire
