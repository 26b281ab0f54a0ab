#pragma once
// Level sources: the text files a designer writes, from which the pack is built.
// The format is described in assets/levels/README.md. In short:
//
//   # a comment
//   best: 7                    (or "best: unsolvable" for the end game)
//   flags: mirrorX halfSlowHack
//   story: One line of the story. / A break.
//   board:
//   <25 lines: the 4-pixel grid from 0 to 96, two characters per grid point>
//   cog 100 8                  (pieces off the diagram, in pixels)
//   heart -4 12 2
//
// In the diagram, corners show '+', cell centres '.', a cog '@', a heart its top:
// '^' upright, '>' a quarter turn clockwise, 'v' half a turn, '<' three quarters, '?' random.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "leveldata/level_data.h"

namespace vessamire {

inline constexpr int kDiagramPoints = kBoardPixels / 4 + 1;  // 25 grid points a side

struct LevelSource {
    int32_t flags = 0;
    std::optional<int32_t> best;  // not given: the level cannot go into a pack yet
    bool unsolvable = false;      // "best: unsolvable"; written to the pack as 0
    std::optional<std::string> story;
    std::vector<LevelCog> cogs;      // in data order: diagram row by row, then the listed ones
    std::vector<LevelHeart> hearts;
    std::vector<std::string> comments;  // written as '#' lines at the top; not read back
};

// "FILE:LINE: message".
class SourceError : public std::runtime_error {
public:
    SourceError(std::string_view file, int line, const std::string& message);
    int line() const { return m_line; }

private:
    int m_line;
};

// Every source has a board; throws SourceError for anything the format does not allow.
LevelSource parseLevelSource(std::string_view text, std::string_view fileName);

// A "flags:" value: names, "none", or numbers for other bits. Errors name fileName and line.
int32_t parseFlagNames(std::string_view names, std::string_view fileName, int line = 1);

enum class PieceOrder {
    Diagram,  // pieces that fit the diagram are drawn there (row by row), the rest listed
    Exact,    // the data order is kept, so the built level data (and its hash) stays the same
};

// Every heart's orientation is 0 to 3, or -1 for random (std::invalid_argument otherwise).
std::string writeLevelSource(const LevelSource& source, PieceOrder order = PieceOrder::Diagram);

// The pack count of a source: best, or 0 for an unsolvable level.
// Throws std::runtime_error when neither was given.
int32_t packCount(const LevelSource& source);

// "mirrorX halfSlowHack", extra bits as a number, or "none".
std::string flagsText(int32_t flags);

}  // namespace vessamire
