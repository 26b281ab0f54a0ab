#pragma once
// Reads the game's screenshots back for pixel checks.
#include <cstdint>
#include <string>
#include <vector>

namespace vessamire::testing {

struct Png {
    int w = 0, h = 0;
    std::vector<uint32_t> px;  // 0xRRGGBB
    uint32_t at(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
};

// Empty (w == 0) when the file cannot be read.
Png readPng(const std::string& path);

}  // namespace vessamire::testing
