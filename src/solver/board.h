#pragma once
// The board model: cogs and hearts at rest, and what one click does to them once every
// turn it started has ended. This is the game's turn, without the animation, on the rules of
// leveldata/board_rules.h (capture square, mirror points, partner distances, quarter turns):
//
// - a click first turns the cog's partners (the linked cog the same way, then the mirrored cog
//   in x and the one in y the other way), each taking the hearts in its square, and then the
//   cog itself takes the hearts still in its square; so a heart in two squares goes with the
//   partner turned first;
// - a partner is the first cog (in level order) whose hitbox holds the mirror point; it counts
//   only if it is another cog, stands exactly on the point and is far enough away.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "leveldata/board_rules.h"
#include "leveldata/level_data.h"

namespace vessamire {

// One cog's part of a click: cog index and direction (1 clockwise, -1 anticlockwise).
struct Turn {
    int cog;
    int change;
    bool operator==(const Turn&) const = default;
};

class Board {
public:
    // Hearts must have a fixed orientation (the game resolves random ones before play);
    // throws std::invalid_argument for a negative rot.
    Board(std::vector<LevelCog> cogs, std::vector<LevelHeart> hearts, int32_t flags);
    // Reads level data bytes (as the game does: short data read as far as it goes).
    static Board fromLevelData(std::string_view bytes, int32_t flags);

    const std::vector<LevelCog>& cogs() const { return m_cogs; }
    const std::vector<LevelHeart>& hearts() const { return m_hearts; }
    int32_t flags() const { return m_flags; }

    // Every heart upright.
    bool solved() const;

    // A click on a cog, and its undo (the same turn the other way), at rest.
    void click(int cog) { turn(cog, 1); }
    void undo(int cog) { turn(cog, -1); }
    void turn(int cog, int change);

    // The turns that a turn of `cog` starts, in the game's order: partners first, the cog last.
    std::vector<Turn> turnsOf(int cog, int change = 1) const;

    std::optional<int> linkedCog(int cog) const { return m_partners[cog].linked; }
    std::optional<int> mirroredCogX(int cog) const { return m_partners[cog].mirrorX; }
    std::optional<int> mirroredCogY(int cog) const { return m_partners[cog].mirrorY; }

    // The first cog standing exactly at (x, y), or -1.
    int cogAt(int64_t x, int64_t y) const;

    static bool captures(const LevelCog& cog, int64_t heartX, int64_t heartY);
    // Where a heart at (x, y) ends up when `cog` turns it by `change`.
    static LevelHeart turned(const LevelCog& cog, const LevelHeart& heart, int change);

private:
    struct Partners {
        std::optional<int> linked, mirrorX, mirrorY;
    };
    std::optional<int> partnerAt(int cog, rules::Partner p) const;

    std::vector<LevelCog> m_cogs;
    std::vector<LevelHeart> m_hearts;
    int32_t m_flags;
    std::vector<Partners> m_partners;
};

}  // namespace vessamire
