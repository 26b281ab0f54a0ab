// One reading of the host's descriptions for the game object and the loading screen.
#include <gtest/gtest.h>

#include "startup/device_platform.h"

namespace vessamire {
namespace {

TEST(DevicePlatform, ReadsTheManufacturerThenTheOs) {
    struct Case {
        const char *maker, *os, *name;
        bool touch;
    } cases[] = {
        {"Apple iOS", "iPhone OS 6", "ios", true},
        {"IOS", "", "ios", true},
        {"Android Linux", "Linux 3.4", "android", true},
        {"ANDROID", "QNX 8", "android", true},  // the manufacturer decides first
        {"RIM", "QNX 2.1", "blackberry", true},
        {"RIM", "qnx 2.1", "", false},          // the OS test is case-sensitive
        {"QNX", "Linux", "", false},            // QNX counts only in the OS description
        {"SDL Linux", "Linux 6.1", "", false},
        {"", "", "", false},
    };
    for (const Case& c : cases) {
        DevicePlatform d = DevicePlatform::detect(c.maker, c.os);
        EXPECT_EQ(d.name, c.name) << c.maker << " / " << c.os;
        EXPECT_EQ(d.touchscreen, c.touch) << c.maker << " / " << c.os;
        EXPECT_EQ(d.isIOS(), d.name == "ios");
        EXPECT_EQ(d.isAndroid(), d.name == "android");
    }
}

}  // namespace
}  // namespace vessamire
