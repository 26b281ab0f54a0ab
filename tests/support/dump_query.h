#pragma once
// Look-ups in one line of `dump` output; null when the dump has no such thing.
#include <string>

#include <nlohmann/json.hpp>

namespace vessamire::testing {

inline const nlohmann::json* buttonWithIcon(const nlohmann::json& d, const std::string& icon) {
    for (auto& b : d["buttons"])
        if (b["icon"] == icon) return &b;
    return nullptr;
}

inline const nlohmann::json* buttonWithCaption(const nlohmann::json& d, const std::string& caption) {
    for (auto& b : d["buttons"])
        if (b["caption"] == caption) return &b;
    return nullptr;
}

inline const nlohmann::json* textShowing(const nlohmann::json& d, const std::string& text) {
    for (auto& t : d["texts"])
        if (t["text"] == text) return &t;
    return nullptr;
}

}  // namespace vessamire::testing
