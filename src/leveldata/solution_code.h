#pragma once
// The solution code sent with every report: which cogs were clicked, in order, as capital letters.
// Pure code, shared by the game (which writes it from the level's undo stack) and the
// statistics server (which reads it back to replay the clicks).
//
// "A", the move count in two letters, one index letter per move (1 for the first distinct
// position, in order of first use), the position count in one letter, then each distinct position
// as x in two letters and y in two letters. Numbers are base 26, "A" = 0, least significant first.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vessamire {

// A clicked cog's centre in board pixels.
struct CogPosition {
    int64_t x = 0, y = 0;
    bool operator==(const CogPosition&) const = default;
};

class Secret2 {
public:
    // The code for the clicks, oldest first. Counts past what the letters hold wrap, as the game's do.
    static std::string encodeSolution(std::span<const CogPosition> clicks);
    // `value` in `letters` base-26 letters, least significant first; higher letters are dropped.
    static std::string encodeInt(int64_t value, int letters);
};

// Why a code could not be read back into clicks.
enum class SolutionCodeError {
    kMalformed,  // not the layout above: wrong length, a letter out of range, an index with no position
    kWrapped,    // well formed, but a count wrapped (676 moves or more, 26 positions or more): the clicks are lost
};

struct DecodedSolution {
    std::vector<CogPosition> clicks;
    std::optional<SolutionCodeError> error;
    std::string reason;  // for the operator, when there is an error
};

// Reads a code written by encodeSolution. `expectedMoves` is the click count reported beside it: a
// code whose move count is that count modulo 676, or whose positions number 26 or more, wrapped.
DecodedSolution decodeSolution(std::string_view code, int64_t expectedMoves);

}  // namespace vessamire
