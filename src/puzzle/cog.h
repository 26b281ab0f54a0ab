#pragma once
// A cog: sits on a cell corner; a turn carries the hearts of its 32 by 32
// square a quarter turn about its centre, and turns its partners with it.
#include <memory>
#include <vector>

#include "engine/entity.h"
#include "engine/graphics.h"
#include "leveldata/board_rules.h"

namespace vessamire {

class Heart;
class NumTween;

class Cog : public Entity {
public:
    // The frame of the cog sheet in use.
    static constexpr int cogChoice = 4;
    // The turn lock: the cog whose turn is running, or none. Held as a shared
    // pointer so a scene left mid-turn cannot leave it dangling; it lives in
    // GameState::current, so a new game starts with it free.
    static std::shared_ptr<Cog>& rotating;

    // Frames of a quarter turn at speed 1.
    static constexpr double TURN_FRAMES = 16;
    // Solved levels spin their cogs this much clockwise a frame.
    static constexpr double SPIN_DEGREES = 5.625;

    Cog(double x = 0, double y = 0);

    void added() override;
    void removed() override;
    void update() override;
    void render(Bitmap& target, Point camera) override;

    // Starts a turn by `change` quarter turns (1 clockwise) at `speed`; false,
    // changing nothing, while the lock is held.
    bool go(int change = 1, double speed = 1, bool canDelegate = true);
    bool undo();
    bool redo();

    // Hearts whose hitbox overlaps this cog's capture square, in scene order.
    std::vector<std::shared_ptr<Heart>> capturedHearts() const;
    // Partners in order: linked, mirrored in x, mirrored in y (as the level's flags allow).
    std::vector<Cog*> partners() const;

    bool turning() const { return turning_; }
    // Frames the running turn lasts in all (0 when not turning).
    double turnFrames() const { return turning_ ? turnFrames_ : 0; }
    // Ends the running turn at once, as if its last frame had come.
    void finishTurn();
    // Where a heart this turn carries will stand, and how it will be turned, once the
    // turn ends; false for a heart it does not carry.
    bool restingPlace(const Heart& h, double& rx, double& ry, int& rrot) const;

    bool over = false;
    bool hack = false;
    std::shared_ptr<Spritemap> sprite;
    std::shared_ptr<Spritemap>& image = sprite;

private:
    Cog* getLinkedCogs() const;
    std::vector<Cog*> getMirroredCogs() const;
    Cog* partnerAt(rules::Partner p) const;
    bool hoverTest() const;
    bool inSquare(double hx, double hy) const;
    void settleTurnsInTheWay();
    void endTurn();

    // The cogs of the click being started, while its partners start (in GameState::current).
    static std::vector<Cog*>& clickGroup_;

    bool turning_ = false;
    bool delegated_ = false;  // the running turn's canDelegate
    int change_ = 0;
    double turnFrames_ = 0;
    double startAngle_ = 0;
    struct Carried {
        std::shared_ptr<Heart> heart;
        double dx, dy;  // offset from the centre when the turn started
    };
    std::vector<Carried> turnHearts_;
    std::vector<std::shared_ptr<NumTween>> turnTweens_;
};

}  // namespace vessamire
