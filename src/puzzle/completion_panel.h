#pragma once
// What the completion panel of a solved level is made of, kept by the level
// scene so that the test dump can show it.
#include <memory>

#include <nlohmann/json.hpp>

namespace vessamire {

class Button;
class Entity;
class NumberString;
class Text;

struct CompletionPanel {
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

    nlohmann::json dump() const;
};

}  // namespace vessamire
