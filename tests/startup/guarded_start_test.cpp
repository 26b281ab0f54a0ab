// A part of start-up that fails on a host is logged and start-up goes on.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/world.h"
#include "platform/headless/headless_host.h"
#include "progress/logger.h"
#include "startup/main.h"
#include "startup/preloader.h"

namespace vessamire {
namespace {

// The sound store cannot be opened here, so sound start-up throws.
class NoSoundStoreHost : public HeadlessHost {
public:
    using HeadlessHost::HeadlessHost;
    Store& store(const std::string& name) override {
        if (name == "audio") throw std::runtime_error("no sound store");
        return HeadlessHost::store(name);
    }
};

TEST(GuardedStart, SoundFailureLeavesTheRestRunning) {
    HostOptions o;
    o.headless = true;
    o.loadAddress = "file:///home/me/vessamire";
    NoSoundStoreHost host(o);
    Preloader p(host);
    auto engine = p.frame();
    ASSERT_TRUE(engine);
    auto* game = static_cast<Main*>(engine.get());
    ASSERT_FALSE(game->logTags().empty());
    EXPECT_EQ(game->logTags().front(), "audio");
    EXPECT_TRUE(Logger::isLocal);                   // the statistics client started
    EXPECT_GE(game->keyDownListeners.size(), 1u);   // the device keys
    EXPECT_GE(game->mouseDownListeners.size(), 1u); // the desktop dispatch
    ASSERT_TRUE(game->world());
    EXPECT_EQ(game->world()->kind(), "Intro");
    engine.reset();
}

}  // namespace
}  // namespace vessamire
