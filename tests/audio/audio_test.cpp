// The turning envelope, the completion beat, the music fades and the mute
// switch, on a real game object with the headless host recording every channel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "audio/audio.h"
#include "widgets/context_menu.h"
#include "widgets/mute_menu.h"
#include "engine/entity.h"
#include "startup/dump.h"
#include "sound_game.h"

namespace vessamire::testing {
namespace {

// Adds nothing to the shared fixture; it only gives these tests their own suite name.
class AudioTest : public SoundGame {};

// ---- the turning sound ----

TEST_F(AudioTest, FirstTurnStartsOneEndlessLoopAtARandomOffsetAndSilent) {
    start();
    EXPECT_EQ(rotate(), nullptr);
    Audio::play("rotate");
    ASSERT_NE(rotate(), nullptr);
    const auto& c = *rotate();
    // The random start lies in the half-open range from 500 to 1500 ms.
    EXPECT_GE(c.offsetMs, 500);
    EXPECT_LT(c.offsetMs, 1500);
    EXPECT_EQ(c.repeats, 2147483647);
    // No frame has run since the turn, so the envelope has not yet raised the volume from 0.
    EXPECT_EQ(c.volume, 0);
    EXPECT_EQ(Audio::v, 2);

    // Later turns reuse the one channel.
    frames(5);
    // Five frames have taken v from 2 down to 1.8. Each further turn sets it back to 2 and does
    // not add to it.
    Audio::play("rotate");
    Audio::play("rotate");
    EXPECT_EQ(channels("rotate").size(), 1u);
    EXPECT_EQ(Audio::v, 2);
}

// The target is v held between 0 and 1. A turn sets v to 2 and every frame takes off 0.04, so the
// target stays at 1 for 26 frames, slides down, and is 0 from frame 51.
TEST_F(AudioTest, EnvelopeChasesItsTargetAQuarterAFrameAndRunsOut) {
    start();
    Audio::play("rotate");
    frames(200);
    const auto& vol = rotate()->volumes;
    // One volume is recorded per frame, so vol[i] is the volume after frame i + 1.
    ASSERT_EQ(vol.size(), 200u);
    // Target 1: a quarter of the remaining way each frame.
    EXPECT_DOUBLE_EQ(vol[0], 0.25);
    // 0.25 + 0.75 / 4 = 0.4375, then 0.4375 + 0.5625 / 4 = 0.578125.
    EXPECT_DOUBLE_EQ(vol[1], 0.4375);
    EXPECT_DOUBLE_EQ(vol[2], 0.578125);
    // Rising for the 26 frames at full target, then falling for good.
    for (int i = 1; i < 26; ++i) EXPECT_GT(vol[i], vol[i - 1]) << "frame " << i;
    // Starts at 27, so neither loop compares entry 26, where the fall sets in, with entry 25.
    for (int i = 27; i < 200; ++i) EXPECT_LE(vol[i], vol[i - 1]) << "frame " << i;
    // After 26 steps 0.75^26 of the gap is left, about 0.0006.
    EXPECT_GT(vol[25], 0.99);
    // Once the target is 0 (after frame 51) only the lag is left, shrinking by a quarter.
    EXPECT_NEAR(vol[60] / vol[59], 0.75, 1e-9);
    EXPECT_LT(vol[199], 1e-9);
    // v is not held at zero: after 200 frames it stands at -6. Only the target derived from it is
    // clamped.
    EXPECT_NEAR(Audio::v, 2 - 0.04 * 200, 1e-9);
    // The channel keeps running, silent.
    EXPECT_TRUE(host->channelPlaying(rotate()->id));
}

// Without a turn v must stay at 0 and not count down, and -1 means that no turning channel is
// open.
TEST_F(AudioTest, EnvelopeDoesNotMoveBeforeTheFirstTurn) {
    start();
    frames(10);
    EXPECT_EQ(Audio::v, 0);
    EXPECT_EQ(Audio::rotateChannel(), -1);
}

// One case: the frames between two turns, and whether the volume falls anywhere in the recording.
struct TurnGap {
    int gap;
    bool dips;
};

// GoogleTest finds this by argument-dependent lookup and prints it for a failing case in place of
// the raw bytes.
void PrintTo(const TurnGap& g, std::ostream* os) { *os << g.gap << " frames apart"; }

// SoundGame supplies the fixture; WithParamInterface adds only the parameter access.
class TurnGapTest : public SoundGame, public ::testing::WithParamInterface<TurnGap> {};

TEST_P(TurnGapTest, SecondTurnKeepsTheVolumeUpOnlyWithinTheFullTarget) {
    start();
    Audio::play("rotate");
    frames(GetParam().gap);
    Audio::play("rotate");
    // Must stay under 26 frames, or the second turn's own fall would count as a dip in every case.
    frames(20);
    const auto& vol = rotate()->volumes;
    bool dipped = false;
    for (size_t i = 1; i < vol.size(); ++i)
        if (vol[i] < vol[i - 1]) dipped = true;
    // With a gap of 25 the second turn resets v just as it reaches 1, so the target never leaves
    // 1. With a gap of 30, frames 27 to 30 have already fallen.
    EXPECT_EQ(dipped, GetParam().dips);
}

// Less than 26 frames apart: no dip; later, the fall has begun.
INSTANTIATE_TEST_SUITE_P(Gaps, TurnGapTest,
                         ::testing::Values(TurnGap{1, false}, TurnGap{16, false}, TurnGap{25, false},
                                           TurnGap{30, true}, TurnGap{45, true}),
                         [](const auto& info) { return "Apart" + std::to_string(info.param.gap); });

// ---- the completion sound ----

TEST_F(AudioTest, CompletionPlaysTwiceFromTheStartAndOverlaps) {
    start();
    Audio::play("complete");
    // Short enough that the first sound is still playing when the second starts, so an
    // implementation that reused or stopped it would show.
    frames(3);
    Audio::play("complete");
    auto all = channels("complete");
    ASSERT_EQ(all.size(), 2u);
    for (auto* c : all) {
        EXPECT_EQ(c->offsetMs, 0);
        EXPECT_EQ(c->repeats, 2);
        EXPECT_EQ(c->volume, 1);
    }
    EXPECT_TRUE(host->channelPlaying(all[0]->id));
    // Nothing of it is kept: no turning channel, no envelope.
    EXPECT_EQ(Audio::rotateChannel(), -1);
    EXPECT_EQ(Audio::v, 0);
}

// ---- music ----

TEST_F(AudioTest, MusicFadesInFromSilenceOverThirtyFrames) {
    start();
    EXPECT_FALSE(Audio::musicPlaying());
    EXPECT_EQ(host->music(), "");
    Audio::startMusic();
    EXPECT_TRUE(Audio::musicPlaying());
    EXPECT_EQ(host->music(), "music");
    EXPECT_EQ(host->musicVolume(), 0);
    frames(15);
    // The fade is linear over 30 frames, so 15 of them give one half.
    EXPECT_NEAR(host->musicVolume(), 0.5, 1e-9);
    frames(15);
    EXPECT_DOUBLE_EQ(host->musicVolume(), 1);
    EXPECT_DOUBLE_EQ(Audio::musicVolume(), 1);
    // A second menu does not restart the track.
    Audio::startMusic();
    frames(30);
    EXPECT_DOUBLE_EQ(host->musicVolume(), 1);
}

TEST_F(AudioTest, NewFadeTakesOverFromTheCurrentVolume) {
    start();
    Audio::startMusic();
    frames(15);
    const double mid = host->musicVolume();
    Audio::stopMusic();
    frames(1);
    EXPECT_LT(host->musicVolume(), mid);
    // The new fade runs from the current volume to 0 over a full 30 frames, so the first frame
    // takes a thirtieth of mid: 0.5 becomes about 0.483.
    EXPECT_NEAR(host->musicVolume(), mid * (1 - 1.0 / 30), 1e-9);
    // Together with the single frame above this makes 30, the whole fade.
    frames(29);
    EXPECT_EQ(host->musicVolume(), 0);
    // Off a desktop, stopping only fades: the track plays on, silent.
    EXPECT_EQ(host->music(), "music");
    EXPECT_TRUE(Audio::musicPlaying());
}

TEST_F(AudioTest, FadeSurvivesASceneChange) {
    start();
    Audio::startMusic();
    frames(10);
    game->setWorld(std::make_shared<QuietScene>());
    // 10 frames before the change and 20 after make exactly one fade, so a fade that paused or
    // began again with the scene would fall short of 1.
    frames(20);
    EXPECT_DOUBLE_EQ(host->musicVolume(), 1);
}

// ---- focus ----

struct FocusCase {
    // Used both in failure messages and as the test's name suffix.
    const char* name;
    // Handed to start, which sets up the platform the game believes it runs on.
    const char* maker;
    bool fullScreen;
    // Whether losing the focus should bring the music to silence.
    bool fadesOut;
};

void PrintTo(const FocusCase& c, std::ostream* os) { *os << c.name; }

class FocusTest : public SoundGame, public ::testing::WithParamInterface<FocusCase> {};

TEST_P(FocusTest, LosingTheFocusFadesTheMusicUnlessFullScreenOnADesktop) {
    const auto& p = GetParam();
    start(p.maker);
    if (p.fullScreen) host->requestFullScreen();
    // Stops the case here if the host is not in the expected mode, since the volumes below would
    // then prove nothing.
    ASSERT_EQ(host->isFullScreen(), p.fullScreen);
    Audio::startMusic();
    frames(30);
    focus(false);
    frames(30);
    // 30 frames are a whole fade, so the volume has either reached 0 or never left 1.
    EXPECT_EQ(host->musicVolume(), p.fadesOut ? 0.0 : 1.0);
    focus(true);
    frames(30);
    EXPECT_DOUBLE_EQ(host->musicVolume(), 1);
    EXPECT_EQ(host->music(), "music");
}

// Full screen spares the music only on a desktop: the iOS case is full screen too and still fades.
// The generated names may hold only letters, digits and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Platforms, FocusTest,
                         ::testing::Values(FocusCase{"DesktopWindow", "", false, true},
                                           FocusCase{"DesktopFullScreen", "", true, false},
                                           FocusCase{"IOSFullScreen", "iOS", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Nothing here calls startMusic; gaining the focus alone has to start the track.
TEST_F(AudioTest, FocusGainedStartsTheMusicWhateverTheScene) {
    start();
    focus(true);
    EXPECT_EQ(host->music(), "music");
    frames(30);
    EXPECT_DOUBLE_EQ(host->musicVolume(), 1);
}

TEST_F(AudioTest, AndroidFocusLossStopsMusicAtOnceAndDropsTheTurningChannel) {
    start("Android");
    ASSERT_TRUE(Main::isAndroid);
    Audio::startMusic();
    Audio::play("rotate");
    frames(30);
    // Kept now because Audio forgets the channel on focus loss, and the later checks need the old
    // one.
    const int first = rotate()->id;
    focus(false);
    EXPECT_EQ(host->music(), "");
    EXPECT_FALSE(Audio::musicPlaying());
    EXPECT_FALSE(host->channelPlaying(first));
    EXPECT_EQ(Audio::rotateChannel(), -1);
    frames(5);
    // Nothing chases a dropped channel.
    EXPECT_EQ(host->channels().at(first).volumes.size(), 30u);

    // The next turn opens a fresh channel.
    Audio::play("rotate");
    ASSERT_NE(rotate()->id, first);
    EXPECT_TRUE(host->channelPlaying(rotate()->id));
    EXPECT_EQ(rotate()->repeats, 2147483647);

    // Gaining the focus starts the track again from the top.
    focus(true);
    EXPECT_EQ(host->music(), "music");
    EXPECT_TRUE(Audio::musicPlaying());
}

TEST_F(AudioTest, AndroidFocusLossBeforeAnyTurnHasNoChannelToDrop) {
    start("Android");
    focus(false);
    frames(5);
    EXPECT_EQ(Audio::rotateChannel(), -1);
    EXPECT_TRUE(channels("rotate").empty());
    Audio::play("rotate");
    EXPECT_EQ(channels("rotate").size(), 1u);
}

// ---- the mute switch ----

TEST_F(AudioTest, StartingMutedKeepsEverythingSilent) {
    // The JSON is the stored sound data that the game reads its mute setting from.
    start("", R"({"mute": true})");
    EXPECT_TRUE(Audio::mute());
    Audio::startMusic();
    Audio::play("rotate");
    Audio::play("complete");
    focus(true);
    // Longer than a 30-frame fade, so a sound that had merely started late would be noticed.
    frames(40);
    EXPECT_FALSE(Audio::musicPlaying());
    EXPECT_EQ(host->music(), "");
    EXPECT_TRUE(host->channels().empty());
    // A turn while muted does not wind the envelope up either.
    EXPECT_EQ(Audio::v, 0);
    ASSERT_NE(MuteMenu::contextMenu(), nullptr);
    EXPECT_EQ(MuteMenu::contextMenu()->caption(), "Unmute");
}

TEST_F(AudioTest, UnmutingAfterAMutedStartStartsTheMusicAndFadesItIn) {
    start("", R"({"mute": true})");
    frames(10);
    Audio::setMute(false);
    EXPECT_EQ(host->music(), "music");
    EXPECT_EQ(host->musicVolume(), 0);
    // One frame short of the fade: the volume must still be below 1 here and reach it on the next
    // frame, which shows that the fade began at the unmute and not earlier.
    frames(29);
    EXPECT_LT(host->musicVolume(), 1);
    frames(1);
    EXPECT_DOUBLE_EQ(host->musicVolume(), 1);
    EXPECT_EQ(disk("audio")["mute"], false);
    EXPECT_EQ(MuteMenu::contextMenu()->caption(), "Mute");
}

// Muting blocks new sounds but leaves running channels alone: the envelope goes on along its usual
// curve.
TEST_F(AudioTest, MutingMidEnvelopeLetsItRunOutWithoutANewSwell) {
    start();
    Audio::play("rotate");
    Audio::play("complete");
    frames(10);
    Audio::setMute(true);
    EXPECT_TRUE(host->channelPlaying(rotate()->id));
    EXPECT_TRUE(host->channelPlaying(channels("complete")[0]->id));
    frames(10);
    Audio::play("rotate");  // a turn while muted
    // 20 frames in, v is 1.2. Had the muted turn counted, it would be back at 2.
    EXPECT_NEAR(Audio::v, 2 - 0.04 * 20, 1e-9);
    frames(60);
    const auto& vol = rotate()->volumes;
    // Still at full after the mute, then down to nothing with no second rise.
    EXPECT_GT(vol[24], 0.99);
    for (size_t i = 27; i < vol.size(); ++i) EXPECT_LE(vol[i], vol[i - 1]);
    EXPECT_LT(vol.back(), 0.01);
    EXPECT_EQ(channels("rotate").size(), 1u);
    // The beat was not cut short.
    EXPECT_EQ(channels("complete")[0]->volume, 1);
    EXPECT_EQ(channels("complete").size(), 1u);
}

TEST_F(AudioTest, MutingFadesTheMusicAndUnmutingBringsItBack) {
    start();
    Audio::startMusic();
    frames(30);
    Audio::setMute(true);
    frames(30);
    EXPECT_EQ(host->musicVolume(), 0);
    Audio::setMute(false);
    frames(30);
    EXPECT_DOUBLE_EQ(host->musicVolume(), 1);
}

TEST_F(AudioTest, MuteChangeFlushesTheSoundStoreButNotTheGameStore) {
    start();
    // Leaves unsaved data in the game store, so that a flush reaching it would create its file.
    Main::so->data["httpQueue"].push_back("queued report");
    Audio::setMute(true);
    EXPECT_EQ(disk("audio"), (nlohmann::json{{"mute", true}}));
    EXPECT_FALSE(onDisk("vessamire"));
}

TEST_F(AudioTest, SettingTheSameValueWritesNothing) {
    start();
    Audio::setMute(false);
    EXPECT_FALSE(onDisk("audio"));

    Audio::setMute(true);
    // Anything that reached the disk from now on would carry this key.
    host->store("audio").data["probe"] = 1;
    Audio::setMute(true);
    EXPECT_EQ(disk("audio"), (nlohmann::json{{"mute", true}}));
    // A real change writes the whole store, and the probe arrives with it. This proves that its
    // absence above meant no write.
    Audio::setMute(false);
    EXPECT_EQ(disk("audio"), (nlohmann::json{{"mute", false}, {"probe", 1}}));
}

TEST_F(AudioTest, OverlayIsShownExactlyWhileMuted) {
    start();
    // Audio only shows or hides the overlay, so a plain entity will do in place of the button.
    auto overlay = std::make_shared<Entity>();
    // Set by hand because Audio touches the overlay only when the switch changes, not when it is
    // handed over.
    overlay->visible = Audio::mute();
    Audio::muteOverlay = overlay;
    Audio::toggleMute();
    EXPECT_TRUE(overlay->visible);
    Audio::toggleMute();
    EXPECT_FALSE(overlay->visible);
    // A scene that has gone leaves no overlay behind to touch.
    overlay.reset();
    Audio::toggleMute();
    EXPECT_TRUE(Audio::mute());
}

TEST_F(AudioTest, MKeyFlipsTheSwitchInAnyScene) {
    start();
    key('M');
    EXPECT_TRUE(Audio::mute());
    EXPECT_EQ(disk("audio")["mute"], true);
    // Other keys must leave the switch as it is.
    key('N');
    key(Key::Escape);
    EXPECT_TRUE(Audio::mute());
    // The replacement scene does nothing about sound itself, so the key has to be handled outside
    // the scene.
    game->switchNow(std::make_shared<QuietScene>());
    key('M');
    EXPECT_FALSE(Audio::mute());
    EXPECT_EQ(disk("audio")["mute"], false);
}

TEST_F(AudioTest, NonBooleanStoredMuteReadsAsNotMuted) {
    for (const char* stored : {R"({"mute": "yes"})", R"({"mute": 1})", R"({"mute": null})", R"({})"}) {
        SCOPED_TRACE(stored);
        start("", stored);
        EXPECT_FALSE(Audio::mute());
        // Ends this round's game before the next start. GoogleTest calls TearDown once more after
        // the body, so the fixture has to bear a second call.
        TearDown();
    }
}

TEST_F(AudioTest, DumpDescribesTheSound) {
    start();
    auto s = dump::state(*game)["sound"];
    EXPECT_EQ(s["mute"], false);
    EXPECT_EQ(s["musicPlaying"], false);
    EXPECT_EQ(s["musicVolume"], 0);
    EXPECT_EQ(s["v"], 0);
    EXPECT_TRUE(s["rotateChannel"].is_null());
    // The menu exists but is closed, and a closed menu is reported as null.
    EXPECT_TRUE(s["contextMenu"].is_null());
    Audio::startMusic();
    Audio::play("rotate");
    frames(1);
    // The dump is a snapshot, so it has to be taken again to see the changes.
    s = dump::state(*game)["sound"];
    EXPECT_EQ(s["musicPlaying"], true);
    // With a channel open this field holds its volume, a quarter after one frame, and not its id.
    EXPECT_DOUBLE_EQ(s["rotateChannel"].get<double>(), 0.25);
    EXPECT_NEAR(s["v"].get<double>(), 1.96, 1e-12);
}

}  // namespace
}  // namespace vessamire::testing
