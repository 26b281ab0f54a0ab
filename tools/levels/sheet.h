#pragma once
// The contact sheet: every level's starting board in a grid, for reviewing a pack at a glance.
#include <cstdint>
#include <string>
#include <vector>

#include "leveldata/pack.h"

namespace vessamire::sheet {

struct Image {
    int w = 0, h = 0;
    std::vector<uint32_t> rgb;  // 0xRRGGBB, row-major
};

Image render(const Pack& pack, int columns);

// Throws std::runtime_error when the file cannot be written.
void writePng(const Image& image, const std::string& path);

}  // namespace vessamire::sheet
