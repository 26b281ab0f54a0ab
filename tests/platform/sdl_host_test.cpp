// The desktop host with SDL's dummy video driver (set by ctest): real SDL
// events pushed into SDL's queue reach the engine through pumpEvents().
#include "platform/sdl/sdl_host.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "content/embedded.h"
#include "engine/engine.h"
#include "platform/sdl/sdl_keys.h"
#include "support/local_server.h"
#include "support/sdl_events.h"
#include "support/temp_dir.h"
#include "support/virtual_pad.h"

namespace vessamire {
namespace {

using testing::TempDir;
using testing::VirtualPad;
using testing::finger;
using testing::key;
using testing::motion;
using testing::mouseButton;
using testing::push;
using testing::windowEvent;
namespace fs = std::filesystem;

// Runs a real host and engine together: a test starts the pair, puts events in SDL's queue, then
// pumps or runs a frame and reads what came out of the engine's input, the listeners' records or
// the host's log. All the window tests share this state, and nothing in it exists until start(),
// so hints and driver names that SDL reads while starting have to be set before that call. The
// renderer tests need no window and ask the host's static functions directly.
struct HostFixture : ::testing::Test {
    TempDir dir;
    std::vector<std::string> logs;
    std::unique_ptr<SdlHost> host;
    std::unique_ptr<Engine> engine;

    // The listeners added in start() append here and no pump empties the lists, so a size is the
    // total since the test began: one press followed by a second leaves two entries in downs.
    std::vector<MouseEvent> downs, rights;
    std::vector<KeyEvent> keys;
    std::vector<bool> focus;
    std::unique_ptr<VirtualPad> pad;

    // The last argument of setenv decides who wins. The video driver gives way to one already
    // named in the environment, while the audio driver is forced to the dummy. A test that wants
    // another audio driver sets it in its own body, which runs after this and before start().
    void SetUp() override {
        ::setenv("SDL_VIDEODRIVER", "dummy", 0);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    void TearDown() override {
        pad.reset();  // before the host: its SDL_Quit closes every joystick
        // The engine was built on *host, so here it goes while the host is still there.
        engine.reset();
        host.reset();
    }

    // Without a data directory in the options the saves go into this test's own temporary folder,
    // so no test sees another's progress. A second start() in the same test uses the same folder,
    // which is how a restart of the game is played out.
    void start(HostOptions o = {}) {
        if (o.dataDir.empty()) o.dataDir = dir.file("data");
        host = std::make_unique<SdlHost>(o, [this](const std::string& l) { logs.push_back(l); });
        engine = std::make_unique<Engine>(*host, 120, 100, 6);
        engine->switchNow(std::make_shared<World>());
        engine->mouseDownListeners.add([this](MouseEvent& e) { downs.push_back(e); });
        engine->rightClickListeners.add([this](MouseEvent& e) { rights.push_back(e); });
        engine->keyDownListeners.add([this](KeyEvent& e) { keys.push_back(e); });
        engine->focusListeners.add([this](FocusEvent& e) { focus.push_back(e.gained); });
    }

    // Takes in the waiting events without running a frame, so a test can look at the input between
    // two frames. engine->frame() takes in waiting events as well, which is why some tests push
    // and then only run frames.
    void pump() { host->pumpEvents(*engine); }
    // The dummy video driver gives no window the keyboard focus, and without it SDL drops a
    // pad's presses (a desktop's focused window gets them). Before start(): SDL_Quit forgets it.
    static void allowPadWithoutKeyboardFocus() { SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1"); }
    // rfind with position 0 can match only at the start of the line, so a prefix found further
    // along does not count. The comparison adds 1 or 0 for each line.
    int logsStarting(const std::string& prefix) const {
        int n = 0;
        for (auto& l : logs) n += l.rfind(prefix, 0) == 0;
        return n;
    }
    // The game's buttons held, by name.
    std::vector<std::string> padHeld() const {
        // The names come out in the order of PadButton, not in the order of pressing: with the
        // d-pad's down pressed before A the list is still "a", "dpdown". Expected lists have to be
        // written in that order.
        std::vector<std::string> out;
        for (int b = 0; b < kPadButtons; ++b)
            if (engine->input.padHeld(static_cast<PadButton>(b))) out.push_back(padButtonName(static_cast<PadButton>(b)));
        return out;
    }
};

TEST_F(HostFixture, WindowAndPlatformDescriptions) {
    HostOptions o;
    o.windowWidth = 480;
    o.windowHeight = 320;
    o.loadAddress = "file:///home/me/vessamire";
    start(o);
    EXPECT_EQ(host->stageWidth(), 480);
    EXPECT_EQ(host->stageHeight(), 320);
    EXPECT_EQ(host->manufacturer(), std::string("SDL ") + SDL_GetPlatform());
    EXPECT_FALSE(host->osDescription().empty());
    EXPECT_EQ(host->loadAddress(), "file:///home/me/vessamire");
    EXPECT_EQ(host->keyCode("BACK"), DeviceKey::Back);
    EXPECT_EQ(host->keyCode("MENU"), DeviceKey::Menu);
    EXPECT_EQ(host->keyCode("SEARCH"), DeviceKey::Search);
    // A name that is not one of the device keys gives code 0 instead of failing.
    EXPECT_EQ(host->keyCode("HOME"), 0);
    // The clock counts milliseconds from the Unix epoch. A clock that counted from the program's
    // start would stay far below this bound.
    EXPECT_GT(host->nowMs(), 1.6e12);
    for (int i = 0; i < 1000; ++i) {
        double r = host->random();
        ASSERT_GE(r, 0.0);
        // The upper end is excluded, so a number from random() multiplied by n and cut to a whole
        // number stays a valid index below n.
        ASSERT_LT(r, 1.0);
    }
}

TEST_F(HostFixture, OverriddenDescriptions) {
    HostOptions o;
    o.manufacturer = "Android Linux";
    o.os = "QNX 8";
    // A description given in the options comes back as it is, without the "SDL " that the host's
    // own one starts with.
    start(o);
    EXPECT_EQ(host->manufacturer(), "Android Linux");
    EXPECT_EQ(host->osDescription(), "QNX 8");
}

TEST_F(HostFixture, MouseEventsArriveInLogicalPixels) {
    start();  // 720x600 window, 120x100 picture at scale 6
    // A frame first, so that a picture has been presented and has its place in the window before
    // window pixels are turned into picture pixels.
    engine->frame();
    // Divided by the scale: 366 / 6 = 61 and 306 / 6 = 51.
    motion(366, 306);
    pump();
    EXPECT_EQ(engine->input.mouseX, 61);
    EXPECT_EQ(engine->input.mouseY, 51);

    // The window's last row, 599, divides to 99.8 and is cut to 99. Rounding up would give row
    // 100, one past the picture's end.
    mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 12, 599);
    pump();
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0].x, 2);
    EXPECT_EQ(downs[0].y, 99);
    EXPECT_EQ(downs[0].button, 1);
    EXPECT_TRUE(engine->input.mousePressed);
    EXPECT_TRUE(engine->input.mouseDown);

    // A release brings its own position, so the pointer moves there without any motion event: 700
    // / 6 is cut to 116 and 10 / 6 to 1.
    mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 700, 10);
    pump();
    EXPECT_TRUE(engine->input.mouseReleased);
    EXPECT_FALSE(engine->input.mouseDown);
    EXPECT_EQ(engine->input.mouseX, 116);
    EXPECT_EQ(engine->input.mouseY, 1);

    mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 60, 60);
    mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 60, 60);
    mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 60, 60);
    pump();
    // A right press and its release together make one click, not two. The button numbers are SDL's
    // own, 1 for left and 3 for right.
    ASSERT_EQ(rights.size(), 1u);
    EXPECT_EQ(rights[0].x, 10);
    EXPECT_EQ(rights[0].button, 3);
    EXPECT_EQ(downs.size(), 1u);  // neither right nor middle is a press
}

// A frame that draws the picture already on screen sends nothing to the
// window; a changed picture, an exposed window or a reset device does.
TEST_F(HostFixture, OnlyPicturesTheWindowLacksArePresented) {
    start();
    // This world takes the place of the empty one from start(), and the test keeps hold of the
    // graphic so it can change the picture later. Up to then no picture has been shown, so the
    // first frame makes the count 1.
    auto world = std::make_shared<World>();
    auto mark = std::make_shared<RectGraphic>(4, 4, 0xFF3366);
    world->add(std::make_shared<Entity>(10, 10, mark));
    engine->switchNow(world);
    engine->frame();
    EXPECT_EQ(host->picturesShown(), 1);
    engine->frame();
    engine->frame();
    EXPECT_EQ(host->picturesShown(), 1);
    mark->color = 0x787878;
    engine->frame();
    EXPECT_EQ(host->picturesShown(), 2);
    struct Case {
        const char* what;
        std::function<void()> cause;
    };
    // In each of these cases the game's picture is unchanged but the window may have lost its
    // copy, so comparing pixels alone would leave the window blank or stale.
    const Case cases[] = {
        {"exposed", [&] { windowEvent(SDL_WINDOWEVENT_EXPOSED); }},
        {"size changed", [&] { windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED); }},
        {"restored", [&] { windowEvent(SDL_WINDOWEVENT_RESTORED); }},
        {"device reset", [&] {
             SDL_Event ev{};
             ev.type = SDL_RENDER_DEVICE_RESET;
             push(ev);
         }},
        {"targets reset", [&] {
             SDL_Event ev{};
             ev.type = SDL_RENDER_TARGETS_RESET;
             push(ev);
         }},
    };
    for (const Case& c : cases) {
        long before = host->picturesShown();
        c.cause();
        engine->frame();
        // One event forces one picture. The check after the next frame makes sure the demand is
        // dropped once met; if it stayed set, each later frame would be sent again for nothing.
        EXPECT_EQ(host->picturesShown(), before + 1) << c.what;
        engine->frame();
        EXPECT_EQ(host->picturesShown(), before + 1) << c.what << ", the frame after";
    }
    // A focus change leaves the window's contents alone.
    long before = host->picturesShown();
    windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    engine->frame();
    EXPECT_EQ(host->picturesShown(), before);
}

// The loading screen's picture is as large as the window; once the game's
// smaller one is up, nothing of the larger one is kept.
TEST_F(HostFixture, ThePictureKeptForComparingIsTheSizeOfTheLastOne) {
    start();
    host->present(Bitmap(1280, 720, 0xFF202020), 1);
    EXPECT_EQ(host->shownBytes(), 1280u * 720u * 4u);
    host->present(Bitmap(120, 100, 0xFF202020), 6);
    // At four bytes a pixel the kept copy goes from 3,686,400 bytes down to 48,000.
    EXPECT_EQ(host->shownBytes(), 120u * 100u * 4u);
    long before = host->picturesShown();
    host->present(Bitmap(120, 100, 0xFF202020), 6);
    EXPECT_EQ(host->picturesShown(), before) << "the copy still tells an unchanged picture";
    // Size and scale are the same as before, so only the comparison of the pixels can tell that
    // this picture is new.
    host->present(Bitmap(120, 100, 0xFFFF3366), 6);
    EXPECT_EQ(host->picturesShown(), before + 1);
}

// OpenGL drawn by the processor is told apart from a graphics card's by the
// renderer string Mesa gives it.
TEST(SdlRendererChoice, MesaSoftwareRenderersAreKnownByName) {
    // The word LLVM may not decide the matter: it stands in the first string, which is drawn by
    // the processor, and also in the string of a real card further down.
    const struct {
        const char* glRenderer;
        bool software;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"Mesa X11 swrast", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
        {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(SdlHost::softwareGlRenderer(c.glRenderer), c.software) << c.glRenderer;
}

// A Linux desktop counts as having a graphics device by the device files a
// driver draws through; one the player may not open does not count.
TEST(SdlRendererChoice, AGraphicsDeviceIsARenderOrCardNodeOrNvidiasControlDevice) {
#if !defined(__linux__) || defined(__ANDROID__)
    GTEST_SKIP() << "elsewhere every machine counts as having one";
#endif
    // A name ending in '/' stands for a folder and is made without a file in it. Other names
    // become empty files, since it is the presence of a device file that can be opened that
    // counts, not its contents.
    const struct {
        const char* what;
        std::vector<std::string> files;
        bool device;
    } cases[] = {
        {"no device files", {}, false},
        {"an empty dri folder", {"dri/"}, false},
        {"only dri's by-path links", {"dri/by-path/"}, false},
        {"a render node", {"dri/renderD128"}, true},
        {"a card node", {"dri/card0"}, true},
        {"NVIDIA's control device", {"nvidiactl"}, true},
        {"the DirectX device of Windows' Linux subsystem", {"dxg"}, true},
        {"other devices only", {"null", "fb0", "snd/"}, false},
    };
    for (const auto& c : cases) {
        TempDir dev;
        for (const std::string& f : c.files) {
            // parent_path() of "dri/" is the folder "dri" itself, and of "dri/card0" also "dri",
            // so this one call makes the folder in both cases.
            fs::create_directories(fs::path(dev.file(f)).parent_path());
            if (f.back() != '/') std::ofstream(dev.file(f)) << "";
        }
        EXPECT_EQ(SdlHost::hasGraphicsDevice(dev.path()), c.device) << c.what;
    }
    if (::geteuid() == 0) return;  // root opens anything
    TempDir dev;
    fs::create_directories(dev.file("dri"));
    std::ofstream(dev.file("dri/renderD128")) << "";
    // Deleting a file takes rights on its folder, not on the file, so the temporary folder can
    // still be removed afterwards.
    fs::permissions(dev.file("dri/renderD128"), fs::perms::none);
    EXPECT_FALSE(SdlHost::hasGraphicsDevice(dev.path())) << "a render node the player may not open";
}

TEST_F(HostFixture, ResizedWindowMovesThePointerMapping) {
    start();
    engine->frame();
    SDL_SetWindowSize(host->window(), 800, 600);
    engine->frame();  // presents at the new size
    if (host->stageWidth() != 800) GTEST_SKIP() << "this video driver does not resize";
    // Both 800 / 120 and 600 / 100 give a whole scale of 6. The picture is then 720 wide, and the
    // 80 pixels left over are split into 40 on each side, so window pixel 40 is picture pixel 0.
    EXPECT_EQ(host->placement().scale, 6);
    EXPECT_EQ(host->placement().x, 40);
    motion(40, 0);
    pump();
    EXPECT_EQ(engine->input.mouseX, 0);
    EXPECT_EQ(engine->input.mouseY, 0);
    EXPECT_EQ(engine->scale(), 6);  // the game's own scale never changes
}

// A window smaller than the picture would cut off its right and bottom edges.
TEST_F(HostFixture, TheWindowMayNotShrinkBelowThePicture) {
    start();
    host->present(Bitmap(1280, 720, 0xFF202020), 1);  // the loading screen
    // The minimum has to follow the latest picture, downwards too. If the loading screen's 1280 by
    // 720 stayed in force, the player could not make the window smaller than that during the game.
    // It is the picture's size at scale 1, not at the 7 it is shown with.
    host->present(Bitmap(147, 110, 0xFF202020), 7);
    int minW = 0, minH = 0;
    SDL_GetWindowMinimumSize(host->window(), &minW, &minH);
    EXPECT_EQ(minW, 147);
    EXPECT_EQ(minH, 110);
}

// SDL marks the mouse events it makes out of touches with SDL_TOUCH_MOUSEID. The host handles the
// finger events themselves, so taking these too would count a tap twice.
TEST_F(HostFixture, SdlCopiesOfTouchesAsMouseEventsAreIgnored) {
    start();
    engine->frame();
    motion(600, 300, SDL_TOUCH_MOUSEID);
    mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 600, 300, SDL_TOUCH_MOUSEID);
    pump();
    EXPECT_TRUE(downs.empty());
    EXPECT_FALSE(engine->input.mouseDown);
    EXPECT_EQ(engine->input.mouseX, 0);
}

TEST_F(HostFixture, OneFingerDrivesThePointerAndATapCountsOnce) {
    start();
    engine->frame();
    // Finger positions are fractions of the window: 0.5 of 720 is 360, and 360 / 6 = 60; 0.5 of
    // 600 is 300, and 300 / 6 = 50.
    finger(SDL_FINGERDOWN, 7, 0.5f, 0.5f);
    // SDL's own mouse copy of the same touch.
    mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 360, 300, SDL_TOUCH_MOUSEID);
    pump();
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0].x, 60);
    EXPECT_EQ(downs[0].y, 50);
    EXPECT_TRUE(engine->input.mouseDown);

    finger(SDL_FINGERDOWN, 8, 0.1f, 0.1f);    // a second finger is ignored
    finger(SDL_FINGERMOTION, 8, 0.2f, 0.2f);
    finger(SDL_FINGERMOTION, 7, 0.25f, 0.75f);
    pump();
    EXPECT_EQ(downs.size(), 1u);
    EXPECT_EQ(engine->input.mouseX, 30);
    EXPECT_EQ(engine->input.mouseY, 75);

    // The lift of a finger that does not drive the pointer must not let go of the button that
    // finger 7 still holds.
    finger(SDL_FINGERUP, 8, 0.2f, 0.2f);
    pump();
    EXPECT_TRUE(engine->input.mouseDown);
    // The place of the lift counts: the pointer goes to 0.9 * 720 / 6 = 108 and 0.1 * 600 / 6 = 10
    // along with the release, so a game that looks where the button was let go sees the true spot.
    finger(SDL_FINGERUP, 7, 0.9f, 0.1f);
    pump();
    EXPECT_FALSE(engine->input.mouseDown);
    EXPECT_TRUE(engine->input.mouseReleased);
    EXPECT_EQ(engine->input.mouseX, 108);
    EXPECT_EQ(engine->input.mouseY, 10);

    // After the lift any finger may take over.
    finger(SDL_FINGERDOWN, 8, 0.0f, 0.0f);
    pump();
    EXPECT_EQ(downs.size(), 2u);
}

TEST_F(HostFixture, KeysReachTheListenersWithTheGameCodes) {
    start();
    // No Ctrl key event is pushed here; the ctrl flag comes from the modifiers carried by the Z
    // event itself.
    key(SDL_KEYDOWN, SDLK_z, KMOD_LCTRL);
    key(SDL_KEYDOWN, SDLK_ESCAPE);
    key(SDL_KEYDOWN, SDLK_AC_BACK);
    key(SDL_KEYDOWN, SDLK_UNKNOWN);
    pump();
    // Four keys went in and three came out: one that SDL cannot name is dropped before it reaches
    // a listener.
    ASSERT_EQ(keys.size(), 3u);
    // SDL names the letter by its small form, the game by its capital, so key bindings compare
    // with 'Z' whether or not Shift is down.
    EXPECT_EQ(keys[0].code, 'Z');
    EXPECT_TRUE(keys[0].ctrl);
    EXPECT_FALSE(keys[0].shift);
    EXPECT_EQ(keys[1].code, Key::Escape);
    EXPECT_EQ(keys[2].code, host->keyCode("BACK"));
    EXPECT_TRUE(engine->input.pressed('Z'));
    EXPECT_TRUE(engine->input.check(Key::Escape));
    key(SDL_KEYUP, SDLK_ESCAPE);
    pump();
    EXPECT_FALSE(engine->input.check(Key::Escape));
    EXPECT_TRUE(engine->input.released(Key::Escape));
}

TEST_F(HostFixture, FocusChangesAndQuit) {
    start();
    // Whether the window starts with the focus depends on the video driver, so the test works from
    // whatever it finds and flips it. Three events make two reports, because the second repeats
    // the state already reached.
    bool initially = host->hasFocus();
    windowEvent(initially ? SDL_WINDOWEVENT_FOCUS_LOST : SDL_WINDOWEVENT_FOCUS_GAINED);
    windowEvent(initially ? SDL_WINDOWEVENT_FOCUS_LOST : SDL_WINDOWEVENT_FOCUS_GAINED);  // no change
    windowEvent(initially ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST);
    pump();
    EXPECT_EQ(focus, (std::vector<bool>{!initially, initially}));
    EXPECT_EQ(host->hasFocus(), initially);
    EXPECT_FALSE(host->quitRequested());
    SDL_Event q{};
    q.type = SDL_QUIT;
    push(q);
    pump();
    EXPECT_TRUE(host->quitRequested());
}

TEST_F(HostFixture, RunStopsWhenTheWindowCloses) {
    start();
    long framesAtQuit = -1;
    // The quit is pushed from inside a listener, while the host is still working through the
    // queue. SDL copies the event into the queue, so the local variable may go away at once. If
    // framesAtQuit is still -1 at the end, the key never arrived.
    engine->keyDownListeners.add([&](KeyEvent&) {
        SDL_Event q{};
        q.type = SDL_QUIT;
        SDL_PushEvent(&q);
        framesAtQuit = engine->frameCount();
    });
    key(SDL_KEYDOWN, SDLK_q);
    host->run([&] { engine->frame(); });  // returns once the quit arrives
    EXPECT_TRUE(host->quitRequested());
    EXPECT_GE(framesAtQuit, 0);
}

TEST_F(HostFixture, StoresLiveInTheDataDirectory) {
    start();
    Store& a = host->store("vessamire");
    // Asking twice for one name gives the same object, so two parts of the game that use it see
    // each other's changes; another name gives another object and another file.
    EXPECT_EQ(&a, &host->store("vessamire"));
    EXPECT_NE(&a, &host->store("audio"));
    a.data["totalScore"] = 3;
    ASSERT_TRUE(a.writeNow());
    EXPECT_TRUE(fs::exists(dir.file("data/vessamire.json")));
    host.reset();
    engine.reset();
    // The new host has only the folder in common with the old one, so the value it finds must have
    // been read from the file.
    start();
    EXPECT_EQ(host->store("vessamire").data["totalScore"], 3);
}

TEST_F(HostFixture, HttpAndDialogResultsArriveInPumpEvents) {
    start();
    std::optional<HttpResult> got;
    host->httpGet("file:///etc/hostname", [&](const HttpResult& r) { got = r; });
    // The callback is not run inside httpGet, even for a request that fails. A caller can finish
    // its own set-up first and gets the result at the next pump.
    EXPECT_FALSE(got);
    pump();
    ASSERT_TRUE(got);
    EXPECT_FALSE(got->ok);
}

TEST_F(HostFixture, RepliesFromTheNetworkArriveBetweenFramesWhileAStalledOneWaits) {
    testing::LocalServer server({{"/get.php", {"HTTP/1.0 200 OK", "42"}}, {"/stall", {"", "", true}}});
    ASSERT_NE(server.port(), 0);
    start();
    std::optional<HttpResult> got, stalled;
    // The request that gets no answer is sent first on purpose: a host that worked through its
    // requests one after another would never get to the second.
    host->httpGet(server.url("/stall"), [&](const HttpResult& r) { stalled = r; });
    host->httpGet(server.url("/get.php"), [&](const HttpResult& r) { got = r; });
    EXPECT_FALSE(got);
    // Each pump returns at once; the answered request arrives in one of them.
    for (int i = 0; i < 2000 && !got; ++i) {
        pump();
        if (!got) SDL_Delay(5);
    }
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->ok) << got->error;
    EXPECT_EQ(got->body, "42");
    // This request is still open when the test body ends and TearDown destroys the host. Its
    // callback writes to a local variable that is gone by then, so closing the host must not call
    // it.
    EXPECT_FALSE(stalled);
}

TEST_F(HostFixture, WithoutAnAudioDeviceTheGameRunsSilently) {
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    start();
    EXPECT_FALSE(host->soundAvailable());
    // -1 stands for "no channel". The calls below take it as it is, so the game can pass on what
    // playSound returned without asking whether there is sound.
    EXPECT_EQ(host->playSound("rotate", 500, 2147483647, 0), -1);
    EXPECT_FALSE(host->channelPlaying(-1));
    host->setChannelVolume(-1, 1);
    host->stopChannel(-1);
    host->playMusic("music", 1);
    host->setMusicVolume(0.5);
    host->stopMusic();
    int audioLines = 0;
    for (auto& l : logs) audioLines += l.rfind("audio device: ", 0) == 0;
    // Counted after all the sound calls, so the missing device is reported once and not again for
    // each sound.
    EXPECT_EQ(audioLines, 1);
}

// On a machine without a sound card ALSA's library printed a screenful at start;
// one line of the game's own says it all.
TEST_F(HostFixture, WithoutASoundCardAlsaPrintsNothing) {
    ::setenv("SDL_AUDIODRIVER", "alsa", 1);
    // Whatever reaches stderr while the host starts, caught in a file.
    const std::string errPath = dir.file("stderr");
    std::fflush(stderr);
    // The library writes to descriptor 2 directly, so the descriptor itself has to be turned to
    // the file; the copy kept here is what brings the real stderr back.
    const int saved = ::dup(2);
    const int file = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(file, 0);
    ::dup2(file, 2);
    // No ASSERT may stand between the two redirections: a failed one returns from the test and
    // would leave stderr going into the file for the tests after it.
    start();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    ::close(file);
    const std::string err = testing::readFile(errPath);
    EXPECT_EQ(err.find("ALSA lib"), std::string::npos) << err;
    int audioLines = 0;
    for (auto& l : logs) audioLines += l.rfind("audio device: ", 0) == 0;
    // The test holds on machines with and without a sound card: one line when the device could not
    // be opened, none when it could.
    EXPECT_EQ(audioLines, host->soundAvailable() ? 0 : 1);
}

TEST_F(HostFixture, SoundPlaysOnTheDummyDevice) {
    start();
    ASSERT_TRUE(host->soundAvailable());
    EXPECT_EQ(host->playSound("no such sound", 0, 1, 1), -1);
    if (!assets::find("SOUND_ROTATE")) GTEST_SKIP() << "sounds are not embedded in this build";
    int ch = host->playSound("rotate", 500, 2147483647, 0);
    ASSERT_GE(ch, 0);
    EXPECT_TRUE(host->channelPlaying(ch));
    host->setChannelVolume(ch, 0.5);
    host->stopChannel(ch);
    EXPECT_FALSE(host->channelPlaying(ch));
}

// A pad plugged in while the game runs is found; each of its buttons reaches the game as
// the button of that name, the left stick as the stick; the others are not the game's.
TEST_F(HostFixture, APadPluggedInWhileTheGameRunsPlaysWithItsOwnButtons) {
    allowPadWithoutKeyboardFocus();
    start();
    pump();
    EXPECT_EQ(logsStarting("game controller"), 0);
    pad = std::make_unique<VirtualPad>("couch pad");
    ASSERT_TRUE(pad->plugged());
    pump();
    EXPECT_EQ(logsStarting("game controller: couch pad plugged in"), 1) << ::testing::PrintToString(logs);
    const struct {
        int sdl;
        const char* game;  // empty: not one of the game's
    } buttons[] = {
        {SDL_CONTROLLER_BUTTON_A, "a"},          {SDL_CONTROLLER_BUTTON_B, "b"},
        {SDL_CONTROLLER_BUTTON_X, "x"},          {SDL_CONTROLLER_BUTTON_Y, "y"},
        {SDL_CONTROLLER_BUTTON_BACK, "back"},    {SDL_CONTROLLER_BUTTON_START, "start"},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, "dpup"}, {SDL_CONTROLLER_BUTTON_DPAD_DOWN, "dpdown"},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, "dpleft"}, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, "dpright"},
        {SDL_CONTROLLER_BUTTON_GUIDE, ""},       {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, ""},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, ""}, {SDL_CONTROLLER_BUTTON_LEFTSTICK, ""},
    };
    for (const auto& c : buttons) {
        SCOPED_TRACE(SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(c.sdl)));
        // For a button that is not the game's the expected list is empty, so the press must leave
        // no trace, not even as some other button.
        const std::vector<std::string> want = *c.game ? std::vector<std::string>{c.game} : std::vector<std::string>{};
        pad->button(c.sdl, true);
        pump();
        EXPECT_EQ(padHeld(), want);
        const auto b = padButtonFromName(c.game);
        if (b) {
            EXPECT_TRUE(engine->input.padPressed(*b));
        }
        engine->frame();
        EXPECT_EQ(padHeld(), want) << "held over a frame";
        pad->button(c.sdl, false);
        pump();
        EXPECT_EQ(padHeld(), std::vector<std::string>{});
        if (b) {
            EXPECT_TRUE(engine->input.padReleased(*b));
        }
        engine->frame();
    }
    // The rows build on each other: each moves one axis and the rest stay where they were, so the
    // second row still expects x = 1 from the first. The right stick's rows change nothing. SDL's
    // range is lopsided, -32768 to 32767, yet both ends must come out as exactly -1 and 1.
    const struct {
        int sdl;
        Sint16 value;
        double x, y;  // the game's stick after it
    } tilts[] = {
        {SDL_CONTROLLER_AXIS_LEFTX, 32767, 1, 0},   {SDL_CONTROLLER_AXIS_LEFTY, -32768, 1, -1},
        {SDL_CONTROLLER_AXIS_RIGHTX, 32767, 1, -1}, {SDL_CONTROLLER_AXIS_RIGHTY, 32767, 1, -1},
        {SDL_CONTROLLER_AXIS_LEFTX, -32768, -1, -1}, {SDL_CONTROLLER_AXIS_LEFTY, 32767, -1, 1},
        {SDL_CONTROLLER_AXIS_LEFTX, 0, 0, 1},       {SDL_CONTROLLER_AXIS_LEFTY, 0, 0, 0},
    };
    for (const auto& t : tilts) {
        SCOPED_TRACE(std::string(SDL_GameControllerGetStringForAxis(static_cast<SDL_GameControllerAxis>(t.sdl))) +
                     " to " + std::to_string(t.value));
        pad->axis(t.sdl, t.value);
        pump();
        EXPECT_EQ(engine->input.padAxis(PadAxis::LeftX), t.x);
        EXPECT_EQ(engine->input.padAxis(PadAxis::LeftY), t.y);
    }
}

// One there before the game starts is found as the game starts, once, and plays.
TEST_F(HostFixture, APadThereBeforeTheGameStartsIsFoundOnce) {
    allowPadWithoutKeyboardFocus();
    // A virtual pad needs SDL's joystick part running, and here that has to happen before the host
    // exists.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    pad = std::make_unique<VirtualPad>("desk pad");
    ASSERT_TRUE(pad->plugged());
    start();
    pump();
    // A pad that was found at the start and then announced by an event as well would give its
    // second log line in one of these pumps.
    pump();
    EXPECT_EQ(logsStarting("game controller: desk pad plugged in"), 1) << ::testing::PrintToString(logs);
    pad->button(SDL_CONTROLLER_BUTTON_A, true);
    pump();
    EXPECT_EQ(padHeld(), std::vector<std::string>{"a"});
}

// The directions the d-pad or the stick moves, frame by frame, as a scene reads them.
class MoveLog : public World {
public:
    void update() override {
        std::string frame;
        for (auto [d, name] : {std::pair{Direction::Up, 'U'}, {Direction::Down, 'D'}, {Direction::Left, 'L'},
                               {Direction::Right, 'R'}})
            if (Engine::instance()->input.padMoved(d)) frame += name;
        // A frame without movement adds an empty string, so the position in the list is the number
        // of the frame.
        moves.push_back(frame);
        World::update();
    }
    std::vector<std::string> moves;
};

// A pad pulled out lets go of everything it held: no button stays down, no stick stays
// tilted, no direction keeps moving. Plugged in again, it plays again.
TEST_F(HostFixture, APadPulledOutWhileHeldLeavesNothingHeld) {
    allowPadWithoutKeyboardFocus();
    start();
    auto log = std::make_shared<MoveLog>();
    engine->switchNow(log);
    pad = std::make_unique<VirtualPad>();
    engine->frame();
    pad->button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
    pad->button(SDL_CONTROLLER_BUTTON_A, true);
    pad->axis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
    pad->axis(SDL_CONTROLLER_AXIS_LEFTY, 20000);
    engine->frame();
    engine->frame();
    EXPECT_EQ(padHeld(), (std::vector<std::string>{"a", "dpdown"}));
    EXPECT_EQ(engine->input.padAxis(PadAxis::LeftX), -1);
    // The first frame ran before anything was pressed. The second takes in the events and already
    // moves in that same frame, "DL" in the order the directions are asked. The third falls in the
    // pause before repeating.
    EXPECT_EQ(log->moves, (std::vector<std::string>{"", "DL", ""})) << "held: one move each, then the repeat's pause";
    pad->unplug();
    log->moves.clear();
    // Past the held directions' repeat pause and a few repeats: nothing moves.
    const int frames = Input::kRepeatDelay + 3 * Input::kRepeatEvery;
    for (int i = 0; i < frames; ++i) engine->frame();
    EXPECT_EQ(logsStarting("game controller: unplugged"), 1) << ::testing::PrintToString(logs);
    EXPECT_EQ(padHeld(), std::vector<std::string>{});
    EXPECT_EQ(engine->input.padAxis(PadAxis::LeftX), 0);
    EXPECT_EQ(engine->input.padAxis(PadAxis::LeftY), 0);
    EXPECT_EQ(log->moves, std::vector<std::string>(frames, ""));

    pad = std::make_unique<VirtualPad>("same pad again");
    pump();
    EXPECT_EQ(logsStarting("game controller: same pad again plugged in"), 1) << ::testing::PrintToString(logs);
    pad->button(SDL_CONTROLLER_BUTTON_B, true);
    pump();
    EXPECT_EQ(padHeld(), std::vector<std::string>{"b"});
}

// Two pads play as one; pulling one out leaves the other playing.
TEST_F(HostFixture, TwoPadsPlayAndOnePulledOutLeavesTheOther) {
    allowPadWithoutKeyboardFocus();
    start();
    pad = std::make_unique<VirtualPad>("first pad");
    // A local variable, so it is gone when the test body ends and thus before TearDown destroys
    // the host, the same order the fixture keeps for its own pad.
    VirtualPad second("second pad");
    pump();
    EXPECT_EQ(logsStarting("game controller: first pad plugged in"), 1) << ::testing::PrintToString(logs);
    EXPECT_EQ(logsStarting("game controller: second pad plugged in"), 1) << ::testing::PrintToString(logs);
    pad->button(SDL_CONTROLLER_BUTTON_X, true);
    second.button(SDL_CONTROLLER_BUTTON_Y, true);
    pump();
    EXPECT_EQ(padHeld(), (std::vector<std::string>{"x", "y"}));
    pad->unplug();
    pump();
    // Only what the pulled pad held is let go. Clearing all buttons on an unplug would drop Y as
    // well, though its pad is still there and sends no new press for it.
    EXPECT_EQ(padHeld(), std::vector<std::string>{"y"});
    second.button(SDL_CONTROLLER_BUTTON_Y, false);
    second.button(SDL_CONTROLLER_BUTTON_START, true);
    pump();
    EXPECT_EQ(padHeld(), std::vector<std::string>{"start"});
    second.unplug();
    pump();
    EXPECT_EQ(padHeld(), std::vector<std::string>{});
}

}  // namespace
}  // namespace vessamire
