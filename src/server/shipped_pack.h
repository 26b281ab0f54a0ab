#pragma once
// The level pack the game ships ("normal"), built into the server.
#include <string_view>

namespace vessamire::server {

std::string_view shippedPack();

}  // namespace vessamire::server
