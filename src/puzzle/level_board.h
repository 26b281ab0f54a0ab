#pragma once
// The board of a level scene: its cogs and hearts, the win test, and the board
// as level data (at rest) and back. (The solver's Board is the pure model.)
#include <memory>
#include <string>
#include <vector>

namespace vessamire {

class Cog;
class Heart;
class World;

class LevelBoard {
public:
    explicit LevelBoard(World& scene) : scene_(scene) {}

    std::vector<std::shared_ptr<Cog>> cogs() const;
    std::vector<std::shared_ptr<Heart>> hearts() const;
    // Clears every hover and highlight; the hearts not upright (none: solved).
    int clearHighlightsAndCountTilted() const;
    // The pieces as level data; a heart mid-turn is written where the turn sets it down.
    std::string data() const;
    // Replaces every cog and heart by the pieces of level data.
    void replace(const std::string& bytes);

private:
    World& scene_;
};

}  // namespace vessamire
