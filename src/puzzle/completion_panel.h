#pragma once
// The completion panel: 199 frames after the win, over the gathered hearts, the
// click count against the best possible, the histogram of other players' counts,
// the score and the total (kept, and counted up, even though no scoreboard shows
// them), and the buttons to the next level, a retry and the menu. The level scene
// keeps it so that the test dump can show it.
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "progress/solve.h"
#include "widgets/focus_ring.h"

namespace vessamire {

class Button;
class Entity;
class NumberString;
class Text;
class World;

struct CompletionPanel {
    // What the panel tells of: the solve (its code unused), and the level it was of.
    struct Facts {
        Solve solve;
        int minClicks = 0;
        // False while no count is known to stand against (a code level not yet proven).
        bool bestKnown = true;
        int id = 0;
        std::string mode;
        std::optional<std::string> nextHash;  // the level to resume next; none after the pack's last
        std::string levelCode;                // the level's code, for a level from outside the pack
    };
    // Builds the panel into the scene, credits the score and sets the level to resume.
    static std::shared_ptr<CompletionPanel> show(World& scene, const Facts& facts);
    // Takes it down again (new pieces opened over a won board).
    void remove(World& scene);
    // A frame of the panel over its level, before the scene's buttons update: the
    // focus among its buttons and the toolbar's, and the pad's B and Start (the
    // menu). True when the frame's push or press was the panel's, so that the
    // level's "any key" does not also move on.
    bool update(World& scene);

    // The score of solving a level whose best possible is minClicks in c clicks.
    static int scoreFor(int c, int minClicks);
    // The score of this solve against the best before it, the total raised by any gain
    // and saved; the panel shows it, and a win called off before its panel still counts.
    struct ScoreCredit {
        std::string line;
        long long total = 0;
        long long increase = 0;
    };
    static ScoreCredit creditScore(const Facts& facts);

    // The count against the best possible, drawn inside the top of the frame.
    std::shared_ptr<Text> resultText;
    std::shared_ptr<Entity> result;
    // The score and the total; shown only with a scoreboard, but always tallied.
    std::shared_ptr<Text> scoreText;
    std::shared_ptr<Entity> score;
    std::shared_ptr<NumberString> total;
    // The histogram frame; none when the level has no statistics.
    std::shared_ptr<Entity> frame;
    std::shared_ptr<Button> next, retry, scoreboard, mainMenu;
    bool scoreShown = false, scoreboardAdded = false, mainMenuAdded = false;
    // Enter and Space with the focus hidden are the level's: any key goes on to the next level.
    FocusRing focus{FocusRing::HiddenKeys::Pass};

    nlohmann::json dump() const;

private:
    // The histogram frame for a level's statistics, the player's count lit, sized to
    // hold `text` above the graph; added to the scene and returned, or none when there
    // are no statistics.
    // `maxHeight`: the frame's height at most; a frame that would be taller gets shorter bars.
    static std::shared_ptr<Entity> addGraph(World& scene, const nlohmann::json* stats, int clicks, const Text& text,
                                            int maxHeight);
};

}  // namespace vessamire
