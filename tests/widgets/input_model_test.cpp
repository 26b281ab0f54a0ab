// The input questions, the press-time button dispatch and the device keys.
#include <gtest/gtest.h>

#include <stdexcept>
#include <ostream>
#include <string>

#include "screens/menu.h"
#include "test_game.h"

namespace vessamire::testing {
namespace {

// One letter a frame: N idle, P press, H held, R release, T press and release
// in the same frame, U a release with no press before it.
struct Sequence {
    const char* name;
    bool touch;
    bool overlay;  // the scene spends the first press on dismissing an overlay
    // Each letter runs one frame, so hover and click need a character for every letter here; the
    // test indexes hover by frame number.
    const char* steps;
    const char* hover;  // expected inputHover per frame, '-' for either
    const char* click;  // expected inputClick per frame
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Sequence. Failures then show the case's name instead of its raw bytes.
void PrintTo(const Sequence& c, std::ostream* os) { *os << c.name; }

// GameTest is already a testing::Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class InputQuestions : public GameTest, public ::testing::WithParamInterface<Sequence> {};

// Plays the steps at one fixed point, then turns the probe's per-frame answers into strings of 0
// and 1. A mismatch therefore shows the whole sequence at once, not just the first wrong frame.
TEST_P(InputQuestions, AnswerPerFrame) {
    const Sequence& s = GetParam();
    start(s.touch);
    // Set before the first step, so the overlay is already up when the first press arrives.
    scene->overlay = s.overlay;
    auto probe = scene->add(std::make_shared<Probe>());
    scene->updateLists();
    const double x = 50, y = 50;
    move(x, y);
    for (const char* c = s.steps; *c; ++c) {
        switch (*c) {
            case 'P': press(x, y); break;
            case 'R': release(x, y); break;
            case 'U': release(x, y); break;
            // Both events arrive before the single frames() call below, so one frame has to answer
            // for the press and the lift together.
            case 'T': press(x, y); release(x, y); break;
            default: break;
        }
        frames();
    }
    std::string hover, click;
    for (size_t i = 0; i < probe->hover.size(); ++i) {
        // A '-' is copied into the actual string too, so that frame matches whatever the probe
        // answered. In NUN with "0-0" only the first and last frames are compared.
        hover += s.hover[i] == '-' ? '-' : (probe->hover[i] ? '1' : '0');
        click += probe->click[i] ? '1' : '0';
    }
    EXPECT_EQ(hover, s.hover) << s.steps;
    EXPECT_EQ(click, s.click) << s.steps;
}

// Read the strings column by column. In TouchTapOnRelease, NPHHRN gives hover 011110: on from P up
// to and including R, off in the N after it; the click 000010 falls on R alone. In
// TouchOverlayPressSpent the first P, H and R give nothing, and only the second P and R, frames 6
// and 7, light up.
INSTANTIATE_TEST_SUITE_P(
    Modes, InputQuestions,
    ::testing::Values(
        // The desktop hovers always and clicks on the press.
        Sequence{"DesktopClickOnPress", false, false, "NPHHRN", "111111", "010000"},
        Sequence{"DesktopTapInOneFrame", false, false, "NTN", "111", "010"},
        // A finger hovers only while down and in the lift frame, and taps on the lift.
        Sequence{"TouchTapOnRelease", true, false, "NPHHRN", "011110", "000010"},
        Sequence{"TouchTapInOneFrame", true, false, "NTN", "010", "010"},
        Sequence{"TouchLiftWithoutSeenPress", true, false, "NUN", "0-0", "000"},
        // The press that dismisses an overlay lights and taps nothing up to its lift.
        Sequence{"TouchOverlayPressSpent", true, true, "NPHRNPRN", "00000110", "00000010"},
        Sequence{"TouchOverlayTapSpent", true, true, "NTNTN", "00010", "00010"},
        // The desktop's anyInput has no side effect.
        Sequence{"DesktopOverlayNoLatch", false, true, "NPHRN", "11111", "01000"}),
    [](const auto& info) { return std::string(info.param.name); });

// What is known of the finger has to outlive a scene switch. The next scene never sees the press,
// only the lift, and still has to report a tap.
TEST_F(GameTest, TouchPressInOneSceneTapsInTheNext) {
    start(true);
    press(50, 50);
    frames();
    auto next = std::make_shared<TestScene>();
    auto probe = next->add(std::make_shared<Probe>());
    game->switchNow(next);
    next->updateLists();
    release(50, 50);
    frames();
    // Stops the test here if the probe did not run exactly once, as click[0] below needs an entry.
    ASSERT_EQ(probe->click.size(), 1u);
    EXPECT_TRUE(probe->click[0]);
}

TEST_F(GameTest, AnyInputSeesPressesAndKeys) {
    start(false);
    frames();
    EXPECT_FALSE(Main::anyInput());
    KeyEvent e;
    e.code = 'A';
    game->deliverKeyDown(e);
    EXPECT_TRUE(Main::anyInput());
    // The key is never released, yet the answer turns false after one frame: anyInput reports a
    // press that has just arrived, not a key that is held.
    frames();
    EXPECT_FALSE(Main::anyInput());
    press(10, 10);
    EXPECT_TRUE(Main::anyInput());
}

// Touch: press and lift decide a tap, not the place where the press began.
class TouchSlide : public GameTest {
protected:
    void SetUp() override {
        start(true);
        // The points used below are (45, 45), on the button, and (10, 10) and (80, 80), both off
        // it.
        button = addButton(40, 40, square(), [this] { ++fired; });
    }
    std::shared_ptr<Button> button;
    int fired = 0;
};

// Hover follows the finger, and the lift taps only what lies under it at that moment, so a press
// that began on the button counts for nothing.
TEST_F(TouchSlide, PressOnSlideOffLiftIsNoTap) {
    press(45, 45);
    frames();
    EXPECT_TRUE(button->hovered());
    move(80, 80);
    frames();
    EXPECT_FALSE(button->hovered());
    release(80, 80);
    frames();
    EXPECT_EQ(fired, 0);
}

TEST_F(TouchSlide, PressElsewhereSlideOnLiftIsATap) {
    press(10, 10);
    frames();
    move(45, 45);
    frames();
    EXPECT_TRUE(button->hovered());
    EXPECT_EQ(fired, 0);
    release(45, 45);
    frames();
    EXPECT_EQ(fired, 1);
    // Further frames without a finger must not repeat the tap.
    frames(3);
    EXPECT_EQ(fired, 1);
}

TEST_F(TouchSlide, HoverOnlyWhileDownAndInTheLiftFrame) {
    // The pointer is over the button but nothing is down, so on a touch screen it must stay unlit.
    move(45, 45);
    frames();
    EXPECT_FALSE(button->hovered());
    EXPECT_EQ(button->image->color, button->normalColor);
    press(45, 45);
    frames();
    EXPECT_TRUE(button->hovered());
    EXPECT_EQ(button->image->color, button->hoverColor);
    release(45, 45);
    frames();
    // The lift frame still counts as hovered, since the tap is decided in it; the hover goes one
    // frame later.
    EXPECT_TRUE(button->hovered());
    frames();
    EXPECT_FALSE(button->hovered());
    EXPECT_EQ(button->image->color, button->normalColor);
}

TEST_F(TouchSlide, PressDoesNotFire) {
    press(45, 45);
    // However long the finger rests, the tap waits for the lift.
    frames(5);
    EXPECT_EQ(fired, 0);
    release(45, 45);
    frames();
    EXPECT_EQ(fired, 1);
}

// The overlay goes on the press, but the rest of that touch is spent as well: without this the
// lift would tap the button just uncovered. The second tap is a new touch and fires once.
TEST_F(TouchSlide, OverlayTapDoesNotReachTheButtonBeneath) {
    scene->overlay = true;
    press(45, 45);
    frames();
    EXPECT_FALSE(scene->overlay);
    EXPECT_FALSE(button->hovered());
    release(45, 45);
    frames();
    EXPECT_EQ(fired, 0);
    press(45, 45);
    release(45, 45);
    frames();
    EXPECT_EQ(fired, 1);
}

// Desktop: buttons act inside the raw press, before any frame runs.
class Dispatch : public GameTest {
protected:
    void SetUp() override { start(false); }
};

// The point (27, 27) lies in both boxes, which start at 20 and 25 and are 10 wide. Both counts are
// checked before any frame has run, so the actions can only have come from the press itself.
TEST_F(Dispatch, OverlappingButtonsBothFireOnThePress) {
    int a = 0, b = 0;
    addButton(20, 20, square(), [&] { ++a; });
    addButton(25, 25, square(), [&] { ++b; });
    press(27, 27);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
    // The frame that follows must not fire them a second time.
    frames();
    release(27, 27);
    frames();
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
}

// All three share one place, so the string records the order of the calls: the order in which the
// buttons were added.
TEST_F(Dispatch, FiresInListOrder) {
    std::string order;
    addButton(20, 20, square(), [&] { order += 'a'; });
    addButton(20, 20, square(), [&] { order += 'b'; });
    addButton(20, 20, square(), [&] { order += 'c'; });
    press(21, 21);
    EXPECT_EQ(order, "abc");
}

struct ButtonState {
    const char* name;
    bool disabled;
    double alpha;
    bool fires;
};
void PrintTo(const ButtonState& c, std::ostream* os) { *os << c.name; }

class DispatchState : public Dispatch, public ::testing::WithParamInterface<ButtonState> {};

// A button needs to be enabled and to have an alpha of at least 0.5: 0.49 does not fire, 0.5 does,
// and a disabled button at 0.5 does not. The frames and the lift after the press would expose an
// action that came late.
TEST_P(DispatchState, FiresOnlyWhenEnabled) {
    const ButtonState& s = GetParam();
    int fired = 0;
    auto b = addButton(20, 20, square(), [&] { ++fired; }, "", s.disabled);
    b->setAlpha(s.alpha);
    press(25, 25);
    frames();
    release(25, 25);
    frames();
    EXPECT_EQ(fired, s.fires ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(States, DispatchState,
                         ::testing::Values(ButtonState{"Enabled", false, 1.0, true},
                                           ButtonState{"Disabled", true, 1.0, false},
                                           ButtonState{"FadedBelowHalf", false, 0.49, false},
                                           ButtonState{"ExactlyHalf", false, 0.5, true},
                                           ButtonState{"Invisible", false, 0.0, false},
                                           ButtonState{"DisabledAndHalf", true, 0.5, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The dispatch does not look at the visible flag, unlike alpha, where 0 keeps a button from
// firing. Hiding a button this way does not switch off its action.
TEST_F(Dispatch, InvisibleButtonStillFires) {
    int fired = 0;
    auto b = addButton(20, 20, square(), [&] { ++fired; });
    b->visible = false;
    press(25, 25);
    EXPECT_EQ(fired, 1);
}

// The button without an action comes first in the list and must not keep the press from the one
// after it.
TEST_F(Dispatch, ButtonWithoutCallbackIsSkipped) {
    int fired = 0;
    addButton(20, 20, square());
    addButton(20, 20, square(), [&] { ++fired; });
    press(25, 25);
    EXPECT_EQ(fired, 1);
}

struct HitCase {
    double px, py;
    bool hit;
};
void PrintTo(const HitCase& c, std::ostream* os) { *os << "(" << c.px << ", " << c.py << ")"; }

// A 10 by 10 picture with a side margin of 3 at (20, 20): the box is 16 by 10.
class DispatchHit : public Dispatch, public ::testing::WithParamInterface<HitCase> {};

// The left and top edges belong to the box, the right and bottom do not. From 20 with a width of
// 16, x = 35.9 hits and 36 misses; from 20 with a height of 10, y = 29.9 hits and 30 misses.
TEST_P(DispatchHit, BoxEdges) {
    const HitCase& c = GetParam();
    int fired = 0;
    addButton(20, 20, square(), [&] { ++fired; }, "", false, false, 3);
    press(c.px, c.py);
    EXPECT_EQ(fired, c.hit ? 1 : 0) << c.px << "," << c.py;
}

// The last case, x = 21, lies in the side margin left of the picture, which starts at 23: the
// margin can be pressed too.
INSTANTIATE_TEST_SUITE_P(Edges, DispatchHit,
                         ::testing::Values(HitCase{20, 20, true}, HitCase{35.9, 29.9, true},
                                           HitCase{36, 25, false}, HitCase{25, 30, false},
                                           HitCase{19.9, 25, false}, HitCase{25, 19.9, false},
                                           HitCase{21, 25, true}));

// The camera at (30, 20) is added to the press for scrolled buttons and left out for fixed ones.
// The two presses are chosen so that using the wrong space for either button would change a count.
TEST_F(Dispatch, NoCameraButtonsAreTestedAtTheirScreenPlace) {
    scene->cameraX = 30;
    scene->cameraY = 20;
    int fixed = 0, scrolled = 0;
    addButton(5, 5, square(), [&] { ++fixed; }, "", false, true);
    addButton(48, 38, square(), [&] { ++scrolled; });
    press(7, 7);  // scene (37, 27): the fixed button only
    EXPECT_EQ(fixed, 1);
    EXPECT_EQ(scrolled, 0);
    frames();
    release(7, 7);
    frames();
    press(20, 20);  // scene (50, 40): the scrolled button only
    EXPECT_EQ(fixed, 1);
    EXPECT_EQ(scrolled, 1);
}

TEST_F(Dispatch, RightButtonDoesNotFire) {
    int fired = 0;
    addButton(20, 20, square(), [&] { ++fired; });
    MouseEvent e;
    e.x = e.y = 25;
    e.button = 3;
    // Handed straight to the listener, because the event needs a button number of its own.
    game->extraMouseListener(e);
    EXPECT_EQ(fired, 0);
}

// The throwing button is first, so the second fires only if the exception is caught around each
// callback and not around the whole loop.
TEST_F(Dispatch, FailingCallbackIsLoggedAndOthersStillFire) {
    int fired = 0;
    addButton(20, 20, square(), [] { throw std::runtime_error("boom"); });
    addButton(20, 20, square(), [&] { ++fired; });
    press(25, 25);
    EXPECT_EQ(fired, 1);
    // back() on an empty list is undefined, so the test ends here if nothing was logged.
    ASSERT_FALSE(game->logTags().empty());
    EXPECT_EQ(game->logTags().back(), "boom: mouse listener");
}

// The first callback empties the scene in the middle of the dispatch, and the second button still
// fires. The test keeps no pointer to either button, so the dispatch itself has to keep them alive
// and cannot depend on the scene's current list.
TEST_F(Dispatch, CallbackMayClearTheScene) {
    int fired = 0;
    addButton(20, 20, square(), [&] {
        ++fired;
        scene->removeAll();
        scene->updateLists();
    });
    addButton(20, 20, square(), [&] { ++fired; });
    press(25, 25);
    EXPECT_EQ(fired, 2);
    EXPECT_EQ(scene->count(), 0u);
}

// Device keys.
class DeviceKeys : public GameTest {
protected:
    int code(const char* name) { return host->keyCode(name); }
    // Needs a started game. The menu counts as being on a sub page while its back button is
    // enabled, so setting that button is enough to choose the page. The switch is immediate,
    // unlike the one a device key asks for.
    std::shared_ptr<Menu> menuScene(bool subPage) {
        auto m = std::make_shared<Menu>();
        game->switchNow(m);
        m->backButton->setDisabled(!subPage);
        return m;
    }
};

TEST_F(DeviceKeys, BackOrMenuOutsideAMenuOpensOne) {
    for (const char* name : {"BACK", "MENU"}) {
        // Starts afresh for each key; otherwise MENU would be pressed in the menu that BACK had
        // opened.
        start(false);
        EXPECT_TRUE(key(code(name))) << name;
        EXPECT_EQ(game->world(), scene) << "the switch waits for the frame's end";
        frames();
        ASSERT_NE(game->world(), nullptr);
        EXPECT_EQ(game->world()->kind(), "Menu") << name;
    }
}

TEST_F(DeviceKeys, BackOnAMenuSubPageGoesBack) {
    start(false);
    auto m = menuScene(true);
    EXPECT_TRUE(key(code("BACK")));
    // No switch is waiting, so the key was handled inside the menu and the same menu object stays.
    EXPECT_EQ(game->pendingWorld(), nullptr);
    frames();
    EXPECT_EQ(game->world(), m);
}

TEST_F(DeviceKeys, BackOnTheMainMenuPageIsLeftToTheHost) {
    start(false);
    auto m = menuScene(false);
    int later = 0;
    game->keyDownListeners.add([&](KeyEvent&) { ++later; });
    // Not consumed means two things here: key() returns false, so the host may act on it, and
    // listeners added later still get the event.
    EXPECT_FALSE(key(code("BACK")));
    EXPECT_EQ(later, 1);
    frames();
    EXPECT_EQ(game->world(), m);
}

// The opposite of a key left to the host: a consumed key returns true and never reaches the later
// listener.
TEST_F(DeviceKeys, SearchIsConsumedAndDoesNothing) {
    start(false);
    int later = 0;
    game->keyDownListeners.add([&](KeyEvent&) { ++later; });
    EXPECT_TRUE(key(code("SEARCH")));
    EXPECT_EQ(later, 0);
    frames();
    EXPECT_EQ(game->world(), scene);
}

TEST_F(DeviceKeys, OtherKeysPassThrough) {
    start(false);
    int later = 0;
    game->keyDownListeners.add([&](KeyEvent&) { ++later; });
    for (int k : {int(Key::Escape), int('R'), int(Key::Space)}) EXPECT_FALSE(key(k)) << k;
    EXPECT_EQ(later, 3);
    frames();
    EXPECT_EQ(game->world(), scene);
}

// A platform without device keys reports 0 for all three names.
class NoDeviceKeysHost : public HeadlessHost {
public:
    using HeadlessHost::HeadlessHost;
    int keyCode(const std::string&) const override { return 0; }
};

// With all three names at 0, code 0 matches BACK, MENU and SEARCH alike, and BACK has to win. In
// the scene it opens the menu. On the main page it returns false, where a match with SEARCH would
// have consumed it and returned true.
TEST_F(DeviceKeys, CodeZeroIsBackWithoutABackKey) {
    // Set before start(), which creates the host.
    makeHost = [](const HostOptions& o) { return std::make_unique<NoDeviceKeysHost>(o); };
    start(false);
    EXPECT_TRUE(key(0));
    frames();
    EXPECT_EQ(game->world()->kind(), "Menu");
    auto m = menuScene(false);
    EXPECT_FALSE(key(0)) << "not SEARCH either, on the main page";
}

class BrokenKeyTableHost : public HeadlessHost {
public:
    using HeadlessHost::HeadlessHost;
    int keyCode(const std::string&) const override { throw std::runtime_error("no key table"); }
};

// An exception from the key lookup must not escape to the caller. It ends as a log entry, made of
// its message and the listener's name, and the key counts as not consumed, so the scene stays.
TEST_F(DeviceKeys, ErrorsAreLoggedAndTheKeyIsNotConsumed) {
    makeHost = [](const HostOptions& o) { return std::make_unique<BrokenKeyTableHost>(o); };
    start(false);
    EXPECT_FALSE(key(Key::Escape));
    ASSERT_FALSE(game->logTags().empty());
    EXPECT_EQ(game->logTags().back(), "no key table: key listener");
    frames();
    EXPECT_EQ(game->world(), scene);
}

}  // namespace
}  // namespace vessamire::testing
