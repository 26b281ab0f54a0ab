#pragma once
// A store's text, one format on the desktop and in the browser, written and read
// here for both. Written with two-space indents and a closing line break; bad
// UTF-8 put in by the game is replaced rather than failing the write; anything
// else that cannot be encoded is an error for the caller to log.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace vessamire {

std::optional<std::string> storeText(const nlohmann::json& data, std::string& error);

// Reads a store's text into `out` and returns null, or returns why it is not a
// store ("not JSON", "not a JSON object", "nested too deeply") and leaves `out`
// alone. A number too large for a double reads as the largest that fits, so one
// such value does not cost the whole store. Any byte counts, a NUL too.
const char* readStoreText(std::string text, nlohmann::json& out);

}  // namespace vessamire
