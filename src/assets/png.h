#pragma once
// The one PNG writer: screenshots, contact sheets and art previews.
#include <cstdint>
#include <string>

namespace vessamire::assets {

// Writes w x h pixels of 0xRRGGBB (the top byte is ignored) as an opaque PNG, each
// pixel drawn as a scale x scale block. False when the file cannot be written.
bool writePng(const std::string& path, int w, int h, const uint32_t* pixels, int scale = 1);

// w x h pixels of 0xAARRGGBB with their transparency kept (the desktop icon).
bool writePngWithAlpha(const std::string& path, int w, int h, const uint32_t* pixels);

}  // namespace vessamire::assets
