#pragma once
// Assets embedded into the binary at build time (see cmake/embed.cmake).
#include <cstddef>
#include <optional>
#include <string_view>

namespace vessamire::assets {

struct Entry {
    std::string_view name;
    std::string_view data;
};

// Generated table; the last entry has an empty name.
const Entry* table();
size_t tableSize();

// The bytes of an embedded asset, or nullopt when no asset has that name.
inline std::optional<std::string_view> find(std::string_view name) {
    const Entry* t = table();
    for (size_t i = 0; i < tableSize(); ++i)
        if (t[i].name == name) return t[i].data;
    return std::nullopt;
}

}  // namespace vessamire::assets
