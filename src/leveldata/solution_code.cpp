/*
 * Turns a list of clicks into a string of capital letters and back. Encoding numbers the positions
 * as they first appear and writes the index letters ahead of the positions they name. Decoding
 * checks lengths and counts before indexing the string, rebuilds the clicks, then encodes them
 * again and compares, so an accepted code is exactly what the encoder writes for those clicks.
 */
#include "leveldata/solution_code.h"

#include <map>

namespace vessamire {

namespace {
constexpr int kMoveCountLimit = 26 * 26;  // two letters
constexpr int kPositionLimit = 26;        // one letter

int letterValue(char c) { return c >= 'A' && c <= 'Z' ? c - 'A' : -1; }

// Each letter weighs 26 times the one before it: "BC" is 1 + 2 * 26 = 53. Callers check length and
// letters first, since a bad letter would count as -1 here.
int64_t readInt(std::string_view code, size_t at, int letters) {
    int64_t value = 0, scale = 1;
    for (int i = 0; i < letters; ++i) {
        value += letterValue(code[at + i]) * scale;
        scale *= 26;
    }
    return value;
}

DecodedSolution failure(SolutionCodeError error, std::string reason) {
    DecodedSolution out;
    out.error = error;
    out.reason = std::move(reason);
    return out;
}
}  // namespace

// Peels off the lowest digit first: 700 in two letters gives 24 then 0, "YA", which reads back as
// 700 - 676 = 24.
std::string Secret2::encodeInt(int64_t value, int letters) {
    std::string out;
    for (int i = 0; i < letters; ++i) {
        // Modulo of a negative value still lands on a letter.
        int64_t digit = ((value % 26) + 26) % 26;
        out += static_cast<char>('A' + digit);
        value /= 26;
    }
    return out;
}

std::string Secret2::encodeSolution(std::span<const CogPosition> clicks) {
    std::string code = "A";
    code += encodeInt(static_cast<int64_t>(clicks.size()), 2);
    std::map<std::string, int64_t> indexOf;
    int64_t distinct = 0;
    std::string positions;
    for (const CogPosition& c : clicks) {
        std::string text = encodeInt(c.x, 2) + encodeInt(c.y, 2);
        // Positions are matched by their encoded text, so two that encode alike share one index.
        auto found = indexOf.find(text);
        int64_t index;
        if (found != indexOf.end()) {
            index = found->second;
        } else {
            // Indexes start at 1: clicks P, Q, P give the letters B, C, B.
            index = ++distinct;
            indexOf.emplace(text, index);
            positions += text;
        }
        code += encodeInt(index, 1);
    }
    return code + encodeInt(distinct, 1) + positions;
}

DecodedSolution decodeSolution(std::string_view code, int64_t expectedMoves) {
    using enum SolutionCodeError;
    if (code.size() < 4) return failure(kMalformed, "shorter than 4 letters");
    for (char c : code)
        if (letterValue(c) < 0) return failure(kMalformed, "not all capital letters");
    if (code[0] != 'A') return failure(kMalformed, "does not start with A");

    const int64_t moves = readInt(code, 1, 2);
    if (expectedMoves >= kMoveCountLimit)
        return failure(kWrapped, "a count of " + std::to_string(expectedMoves) + " clicks wraps at 676");
    // The 4 covers the leading A, two count letters and the position count. Past this check
    // countAt lies inside the code and positionLetters cannot underflow.
    if (code.size() < 4 + static_cast<size_t>(moves)) return failure(kMalformed, "fewer move letters than its count");
    const size_t countAt = 3 + static_cast<size_t>(moves);
    const int64_t positionCount = readInt(code, countAt, 1);
    const size_t positionLetters = code.size() - countAt - 1;
    if (positionLetters % 4 != 0) return failure(kMalformed, "positions are not 4 letters each");
    const size_t positionsHeld = positionLetters / 4;
    // 28 positions carry the count letter C, and 28 % 26 = 2 matches it, so this is a wrap and not
    // damage.
    if (positionsHeld >= kPositionLimit && positionsHeld % kPositionLimit == static_cast<size_t>(positionCount))
        return failure(kWrapped, std::to_string(positionsHeld) + " distinct positions wrap at 26");
    if (positionsHeld != static_cast<size_t>(positionCount))
        return failure(kMalformed, "position count does not match the positions written");

    std::vector<CogPosition> positions;
    for (size_t i = 0; i < positionsHeld; ++i) {
        size_t at = countAt + 1 + 4 * i;
        positions.push_back({readInt(code, at, 2), readInt(code, at + 2, 2)});
    }
    DecodedSolution out;
    for (int64_t m = 0; m < moves; ++m) {
        int64_t index = readInt(code, 3 + static_cast<size_t>(m), 1);
        if (index < 1 || static_cast<size_t>(index) > positions.size())
            return failure(kMalformed, "move " + std::to_string(m + 1) + " names no position");
        out.clicks.push_back(positions[static_cast<size_t>(index - 1)]);
    }
    // The game writes each position once, in order of first use: anything else was not made by it.
    if (Secret2::encodeSolution(out.clicks) != code)
        return failure(kMalformed, "positions not listed once each in order of first use");
    return out;
}

}  // namespace vessamire
