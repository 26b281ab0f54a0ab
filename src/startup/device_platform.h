#pragma once
// What kind of device the game runs on, read from the host's descriptions. The
// game object and the loading screen both decide by it.
#include <string>

namespace vessamire {

class Host;

struct DevicePlatform {
    std::string name;  // "ios", "android", "blackberry", or empty on a desktop
    bool touchscreen = false;

    bool isIOS() const { return name == "ios"; }
    bool isAndroid() const { return name == "android"; }

    // iOS or Android by the manufacturer (any case), the tablet system by "QNX" in
    // the OS description; everything else is a desktop.
    static DevicePlatform detect(const std::string& manufacturer, const std::string& osDescription);
    static DevicePlatform detect(const Host& host);
};

}  // namespace vessamire
