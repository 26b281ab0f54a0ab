#pragma once
// The scoreboard hooks. This game has no scoreboard behind them, so the panel
// never shows its score text or scoreboard button.
#include <nlohmann/json.hpp>

namespace vessamire {

class Scores {
public:
    static void init() {}
    static bool hasScoreboard() { return false; }
    static bool canSubmit() { return false; }
    static void submitScore() {}
    static void updateScoreBoard(const nlohmann::json&) {}
    static void showScores() {}
};

}  // namespace vessamire
