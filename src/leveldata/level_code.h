#pragma once
// Level codes: a level's data as a short text that can be read aloud, typed, pasted and put in
// a URL. Letters 0-9 and A-Z without I, L, O and U, read in either case (I and L as 1, O as 0);
// dashes and spaces between letters are ignored. The first letter is the code's version; the
// last four are a check, so a letter changed, swapped, left out or added is refused.
//
// Three bodies, the shortest that keeps the data's exact bytes (and so its level hash):
// pieces on the board's own places (cogs on corners, hearts on cell centres), pieces on the
// 4-pixel grid anywhere, or the bytes themselves.
#include <stdexcept>
#include <string>
#include <string_view>

namespace vessamire {

inline constexpr int kLevelCodeVersion = 1;
// Longer text is not a level code: a level at the piece bound codes to well under this.
inline constexpr size_t kMaxLevelCodeLength = 100000;

// A code that cannot be read: the message says why, in words for the player or designer.
class LevelCodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string encodeLevelCode(std::string_view levelData);

// The level data back, byte for byte; throws LevelCodeError.
std::string decodeLevelCode(std::string_view code);

// Letters (a version letter and a body, made by another version of the game) with their check
// letters after them.
std::string sealLevelCode(std::string_view letters);

}  // namespace vessamire
