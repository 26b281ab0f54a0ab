#pragma once
// Levels made from a seed: a heart picture on the board, cogs that cover it and tangle it into
// one region, and a scramble whose reverse is a proven optimal solution, so the solved board of
// that solution is the picture. Pure and deterministic: the same knobs give the same level on
// every machine (its own random numbers, no timing, no threads of its own).
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "leveldata/level_data.h"

namespace vessamire {

struct GeneratorKnobs {
    uint64_t seed = 0;
    int cogs = 4;
    int hearts = 8;
    int minClicks = 6, maxClicks = 8;  // the proven best count falls in this range
};

// What the knobs may ask for; beyond it a level would take too long to prove or could not be
// covered by the cogs.
inline constexpr int kGeneratorMinCogs = 2, kGeneratorMaxCogs = 7;
inline constexpr int kGeneratorMinHearts = 3, kGeneratorMaxHearts = 27;
inline constexpr int kGeneratorMaxClicks = 16;

struct GeneratedLevel {
    std::vector<LevelCog> cogs;      // diagram order (row by row), as a level source writes them
    std::vector<LevelHeart> hearts;  // diagram order, at their starting orientation
    int clicks = 0;                  // the proven minimum
    std::vector<int> solution;       // an optimal solution (cog indices) that ends on the picture
    std::vector<LevelHeart> picture; // where that solution leaves the hearts, every one upright
    int attempts = 0;                // boards tried before this one
};

// Knobs outside the ranges above, or a click range that is empty.
class GeneratorError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Empty when the knobs are usable, else why not.
std::string checkKnobs(const GeneratorKnobs& knobs);

// Throws GeneratorError for bad knobs, or when no level was found in a bounded number of tries.
GeneratedLevel generateLevel(const GeneratorKnobs& knobs);

}  // namespace vessamire
