#pragma once
// Where a game sound lives among the embedded assets: "rotate" is SOUND_ROTATE.
#include <cctype>
#include <optional>
#include <string>
#include <string_view>

#include "content/embedded.h"

namespace vessamire::platform {

inline std::string soundAssetName(const std::string& sound) {
    std::string asset = "SOUND_";
    for (unsigned char c : sound) asset += static_cast<char>(std::toupper(c));
    return asset;
}

// The sound's WAV bytes, or nullopt when it is not embedded.
inline std::optional<std::string_view> soundAsset(const std::string& sound) {
    return assets::find(soundAssetName(sound));
}

}  // namespace vessamire::platform
