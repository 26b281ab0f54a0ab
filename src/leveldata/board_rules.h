#pragma once
// The board's rules, in one place for the game's cogs, the solver's board and the server's
// replay: the board's size, what a cog's capture square takes, where a cog's partners stand,
// and what a quarter turn does to a heart. Pure and header-only; positions are whole pixels
// in the level data and the solver, and doubles in the game, so the rules take either.
#include <cstdint>
#include <span>

namespace vessamire {

// Board size in cells and pixels.
inline constexpr int kBoardCells = 12;
inline constexpr int kCellSize = 8;
inline constexpr int kBoardPixels = kBoardCells * kCellSize;  // 96

namespace rules {

inline constexpr int kCaptureHalf = 16;  // a cog's capture square is 32 by 32
inline constexpr int kHeartHalf = 3;     // a heart's box is 6 by 6
inline constexpr int kCogHalf = 8;       // a cog's hitbox is 16 by 16
inline constexpr int kPartnerGap = 31;   // partners stand more than this apart in a mirrored axis

template <class T>
struct Point {
    T x, y;
    constexpr bool operator==(const Point&) const = default;
};

// A heart is taken by a cog's turn when its box overlaps the capture square by a positive
// area; on the 4-pixel grid, when it is at most 16 pixels from the cog in each axis.
template <class T>
constexpr bool captures(T cogX, T cogY, T heartX, T heartY) {
    const T reach = static_cast<T>(kCaptureHalf + kHeartHalf);
    return heartX - cogX < reach && cogX - heartX < reach && heartY - cogY < reach && cogY - heartY < reach;
}

// A cog's hitbox holds a point: left and top edges inside, right and bottom outside.
template <class T>
constexpr bool hitboxHolds(T cogX, T cogY, T px, T py) {
    const T half = static_cast<T>(kCogHalf);
    return px >= cogX - half && px < cogX + half && py >= cogY - half && py < cogY + half;
}

// A cog's partners, in the order they are looked up and turned.
enum class Partner { Linked, MirroredX, MirroredY };

// The partners a level's mirror flags switch on, in order.
inline std::span<const Partner> partnersFor(bool mx, bool my) {
    static constexpr Partner kAll[] = {Partner::Linked, Partner::MirroredX, Partner::MirroredY};
    static constexpr Partner kX[] = {Partner::MirroredX};
    static constexpr Partner kY[] = {Partner::MirroredY};
    if (mx && my) return kAll;
    if (mx) return kX;
    if (my) return kY;
    return {};
}

// Where a cog at (x, y) looks for that partner.
template <class T>
constexpr Point<T> mirrorPoint(Partner p, T x, T y) {
    const T size = static_cast<T>(kBoardPixels);
    switch (p) {
        case Partner::Linked: return {size - x, size - y};
        case Partner::MirroredX: return {size - x, y};
        case Partner::MirroredY: return {x, size - y};
    }
    return {x, y};
}

// The cog found at the mirror point (the first whose hitbox holds it) partners a cog at
// (x, y) only if it stands exactly on the point and far enough away in each mirrored axis.
// The caller makes sure it is another cog.
template <class T>
constexpr bool partners(Partner p, T x, T y, T otherX, T otherY) {
    if (!(mirrorPoint(p, x, y) == Point<T>{otherX, otherY})) return false;
    const T gap = static_cast<T>(kPartnerGap);
    const bool inX = p != Partner::MirroredY, inY = p != Partner::MirroredX;
    if (inX && !(otherX - x > gap || x - otherX > gap)) return false;
    if (inY && !(otherY - y > gap || y - otherY > gap)) return false;
    return true;
}

// A partner's share of a turn by `change`: the linked cog turns the same way, mirrored ones
// the other way.
constexpr int partnerChange(Partner p, int change) { return p == Partner::Linked ? change : -change; }

// A heart's offset from the turning cog's centre after `change` quarter turns (1 clockwise,
// -1 anticlockwise; y grows downwards).
template <class T>
constexpr Point<T> quarterTurn(T dx, T dy, int change) {
    return {static_cast<T>(-change) * dy, static_cast<T>(change) * dx};
}

// Where a heart at (x, y) comes to rest when a cog at (cogX, cogY) turns it.
template <class T>
constexpr Point<T> turnedAbout(T cogX, T cogY, T x, T y, int change) {
    const Point<T> d = quarterTurn(x - cogX, y - cogY, change);
    return {cogX + d.x, cogY + d.y};
}

// A heart's orientation after `change` quarter turns (orientations above 3 are taken modulo 4).
constexpr int32_t turnedRot(int32_t rot, int change) { return ((rot % 4) + change + 4) % 4; }

}  // namespace rules
}  // namespace vessamire
