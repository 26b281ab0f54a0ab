#pragma once
// Level data: the byte block that describes one board (cogs and hearts).
// Pure code, shared by the game, the level tool, the solver and the server.
//
// Layout (big-endian): [u16 version] i32 C, C x (i32 x, i32 y), i32 N, N x (i32 x, i32 y, i32 rot).
// Version 0 has no version field and uses cell numbers instead of pixels.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "leveldata/board_rules.h"

namespace vessamire {

inline constexpr int kSavefileVersion = 1;

// The most pieces, cogs and hearts together, a level may hold; reading stops there.
// The widest screen the game lays out at its usual shapes is under 240 by 200
// logical pixels (the scale steps up past that), 30 by 25 cells: at most 750
// hearts a cell apart and as many cog corners. Four times that leaves room for
// pieces moved off the board, and keeps any file the open dialog can pick (a
// level at the bound is 49 KB) to a frame's work instead of freezing the game.
inline constexpr int32_t kMaxLevelPieces = 4096;

// Positions are 64-bit because snapping a coordinate near the i32 limit can step past it.
struct LevelCog {
    int64_t x = 0, y = 0;
    bool operator==(const LevelCog&) const = default;
};

struct LevelHeart {
    int64_t x = 0, y = 0;
    int32_t rot = 0;  // clockwise quarter turns from upright; negative = random, resolved by the game
    bool operator==(const LevelHeart&) const = default;
};

struct LevelData {
    // 0 or 1: the layout read. -1 when the block is too short to hold even the version field.
    int version = -1;
    // The first two bytes as a signed number (a value of 2 or more is read as version 1).
    int16_t versionField = 0;
    // The counts as stored; a negative count reads no pieces of that kind.
    int32_t cogCount = 0, heartCount = 0;
    std::vector<LevelCog> cogs;      // snapped, in stored order
    std::vector<LevelHeart> hearts;  // snapped, in stored order
    // The counts promised more than the block holds: reading stopped at `end`,
    // keeping the pieces read before it.
    bool truncated = false;
    // The counts promised more than kMaxLevelPieces: reading stopped at the bound, at `end`.
    bool capped = false;
    // Offset just past the last field read.
    size_t end = 0;
    // Bytes after the last heart (only when not truncated); they still count for the hash.
    size_t trailingBytes = 0;
};

// Nearest multiple of 4, ties towards plus infinity: floor(v / 4 + 1/2) * 4.
int64_t snapCoordinate(int64_t v);

// Reads a level data block. Never throws and never fails: short data is read as far as it goes,
// which is what the game does with a damaged file, and a block of more than kMaxLevelPieces
// pieces as far as the bound. Tools check `truncated` and `capped` to report where it stopped.
LevelData readLevelData(std::string_view bytes);

// Writes version 1 level data. Positions outside the i32 range are clamped to it.
std::string writeLevelData(std::span<const LevelCog> cogs, std::span<const LevelHeart> hearts);
inline std::string writeLevelData(const LevelData& d) { return writeLevelData(d.cogs, d.hearts); }

// Flag word bits of a level.
enum LevelFlag : int32_t {
    kMirrorX = 1,
    kMirrorY = 2,
    kStopSpinHack = 4,
    kHalfSlowHack = 8,
    kEndGameHack = 16,
};

// The flag names in bit order, as the level sources and the tool spell them.
struct FlagName {
    int32_t bit;
    const char* name;
};
std::span<const FlagName> flagNames();

}  // namespace vessamire
