#pragma once
// The text a store is written as, one format on the desktop and in the browser: two-space
// indents and a closing line break. Bad UTF-8 put in by the game is replaced rather than
// failing the write; anything else that cannot be encoded is an error for the caller to log.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace vessamire {

inline std::optional<std::string> storeText(const nlohmann::json& data, std::string& error) {
    try {
        std::string text = data.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
        text += '\n';
        return text;
    } catch (const std::exception& e) {
        error = e.what();
        return std::nullopt;
    }
}

}  // namespace vessamire
