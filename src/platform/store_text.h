#pragma once
// A store's text, one format on the desktop and in the browser, written and read
// here for both. Written compact with a closing line break (indented text, as
// earlier versions wrote, reads the same); bad UTF-8 put in by the game is
// replaced rather than failing the write; a text larger than a store may be, or
// anything else that cannot be encoded, is an error for the caller to log.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>

namespace vessamire {

// Far beyond any store the game writes (60,000 level records are about 6 MB); a
// larger file is not one of ours and is not read, so nothing larger is written.
inline constexpr size_t kMaxStoreTextBytes = 64u << 20;

std::optional<std::string> storeText(const nlohmann::json& data, std::string& error);

// Reads a store's text into `out` and returns null, or returns why it is not a
// store ("not JSON", "not a JSON object", "nested too deeply") and leaves `out`
// alone. A number too large for a double reads as the largest that fits, so one
// such value does not cost the whole store. Any byte counts, a NUL too.
const char* readStoreText(std::string text, nlohmann::json& out);

}  // namespace vessamire
