#pragma once
// The game's embedded pictures and fonts, parsed on first use and kept for the run.
#include <string>
#include <string_view>
#include <vector>

#include "assets/art.h"
#include "assets/font.h"

namespace vessamire::assets {

// Throw std::runtime_error "missing asset NAME" when nothing of that name is embedded,
// or the parser's error when the embedded text is malformed.
const Picture& picture(std::string_view name);
const FontArt& font(std::string_view name);

// Every picture and font the game draws, for tests and tools.
std::vector<std::string> pictureNames();
std::vector<std::string> fontNames();

}  // namespace vessamire::assets
