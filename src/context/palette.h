#pragma once
// The game's colours (0xRRGGBB). Parts that only need a colour include this,
// not the game object.
#include <cstdint>

namespace vessamire::palette {

inline constexpr uint32_t PINK = 0xFF3366;
inline constexpr uint32_t BLACK = 0x202020;
inline constexpr uint32_t GREY = 0x787878;
inline constexpr uint32_t WHITE = 0xEEEEEE;

}  // namespace vessamire::palette
