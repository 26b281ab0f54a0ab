// A store's flushes are written at the end of the frame that asked for them:
// one write for all of a frame's flushes, on disk before the next frame.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/engine.h"
#include "engine/world.h"
#include "platform/file_store.h"
#include "platform/headless/headless_host.h"
#include "support/temp_dir.h"

namespace vessamire {
namespace {

using testing::TempDir;

// A scene that runs what a test gives it in its update, and notes at render
// time (after the update, before the frame ends) what the disk holds.
class Scripted : public World {
public:
    std::function<void()> onUpdate;
    std::function<void()> onRender;
    void update() override {
        World::update();
        if (onUpdate) onUpdate();
    }
    void render(Bitmap& target) override {
        World::render(target);
        if (onRender) onRender();
    }
};

struct Frames : ::testing::Test {
    TempDir dir;
    std::unique_ptr<HeadlessHost> host;
    std::unique_ptr<Engine> engine;
    std::shared_ptr<Scripted> scene = std::make_shared<Scripted>();

    void SetUp() override {
        HostOptions o;
        o.headless = true;
        o.scriptedHttp = true;
        o.dataDir = dir.path();
        host = std::make_unique<HeadlessHost>(o);
        engine = std::make_unique<Engine>(*host, 120, 100, 1);
        engine->switchNow(scene);
    }
    // What the disk holds for a store, read as the next run would.
    nlohmann::json onDisk(const std::string& name) const { return FileStore(dir.path(), name).data; }
};

TEST_F(Frames, AFramesFlushesAreOneWriteOfTheLastAtItsEnd) {
    Store& game = host->store("vessamire");
    Store& audio = host->store("audio");
    // A key listener's flush (delivered while the host pumps) and the update's flushes share one write.
    host->queue([&](Engine&) {
        game.data["key"] = "M";
        ASSERT_TRUE(game.flush());
    });
    scene->onUpdate = [&] {
        for (int n = 1; n <= 3; ++n) {
            game.data["n"] = n;
            ASSERT_TRUE(game.flush());
        }
        audio.data["mute"] = true;
        ASSERT_TRUE(audio.flush());
        game.data["later"] = true;  // after the last flush: stays in memory
    };
    nlohmann::json duringFrame;
    scene->onRender = [&] { duringFrame = onDisk("vessamire"); };
    engine->frame();

    EXPECT_TRUE(duringFrame.empty()) << duringFrame;
    EXPECT_EQ(game.writes(), 1);
    EXPECT_EQ(audio.writes(), 1);
    EXPECT_EQ(onDisk("vessamire"), (nlohmann::json{{"key", "M"}, {"n", 3}}));
    EXPECT_EQ(onDisk("audio"), (nlohmann::json{{"mute", true}}));

    // A frame without a flush writes nothing; the next flush takes what memory holds by then.
    scene->onUpdate = nullptr;
    scene->onRender = nullptr;
    engine->frame();
    EXPECT_EQ(game.writes(), 1);
    EXPECT_FALSE(onDisk("vessamire").contains("later"));
    scene->onUpdate = [&] { game.flush(); };
    engine->frame();
    EXPECT_EQ(game.writes(), 2);
    EXPECT_EQ(audio.writes(), 1);
    EXPECT_EQ(onDisk("vessamire"), (nlohmann::json{{"key", "M"}, {"n", 3}, {"later", true}}));
}

TEST_F(Frames, AFlushOutsideAnyFrameReachesTheDiskWhenTheHostCloses) {
    Store& game = host->store("vessamire");
    game.data["totalScore"] = 7;
    ASSERT_TRUE(game.flush());
    EXPECT_TRUE(game.flushWaiting());
    engine.reset();
    host.reset();
    EXPECT_EQ(onDisk("vessamire"), (nlohmann::json{{"totalScore", 7}}));
}

TEST_F(Frames, AWriteThatFailsAtTheFramesEndIsLoggedAndTheDataStays) {
    Store& game = host->store("vessamire");
    game.data["totalScore"] = 7;
    scene->onUpdate = [&] {
        ASSERT_TRUE(game.flush());
        // Something that is not a file where the store goes: the rename cannot replace it.
        std::filesystem::create_directories(dir.file("vessamire.json/inside"));
    };
    engine->frame();
    EXPECT_EQ(game.writes(), 1);
    EXPECT_FALSE(game.flushWaiting());
    EXPECT_EQ(game.data["totalScore"], 7);
    ASSERT_FALSE(host->logLines().empty());
    EXPECT_NE(host->logLines().back().find("flush failed"), std::string::npos) << host->logLines().back();
}

}  // namespace
}  // namespace vessamire
