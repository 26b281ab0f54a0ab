#pragma once
// The one whole-file reader for the hosts and tools (game code asks its host instead).
#include <cstddef>
#include <optional>
#include <string>

namespace vessamire::assets {

// Reads a whole regular file, refusing one larger than `limit` bytes. On failure
// returns nothing and says why in `error`.
std::optional<std::string> readFile(const std::string& path, size_t limit, std::string& error);

}  // namespace vessamire::assets
