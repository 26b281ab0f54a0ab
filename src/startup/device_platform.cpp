/*
 * Turns two host description strings into a platform name and a touch flag by substring tests,
 * where the first match wins.
 */
#include "startup/device_platform.h"

#include <algorithm>
#include <cctype>

#include "engine/host.h"

namespace vessamire {

DevicePlatform DevicePlatform::detect(const std::string& manufacturer, const std::string& osDescription) {
    std::string maker = manufacturer;
    // Taking each character as unsigned keeps bytes above 127 from reaching tolower as negative
    // values, which is undefined behaviour.
    std::transform(maker.begin(), maker.end(), maker.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (maker.find("ios") != std::string::npos) return {"ios", true};
    if (maker.find("android") != std::string::npos) return {"android", true};
    if (osDescription.find("QNX") != std::string::npos) return {"blackberry", true};
    return {};
}

DevicePlatform DevicePlatform::detect(const Host& host) { return detect(host.manufacturer(), host.osDescription()); }

}  // namespace vessamire
