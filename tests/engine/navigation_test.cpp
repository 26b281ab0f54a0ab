// Which way the keys and the pad push, and what chooses.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/navigation.h"

namespace vessamire {
namespace {

// The ways pushed in one frame of the given events, as letters U, D, L, R.
std::string pushed(Input& in, const std::function<void()>& events, unsigned sources = kNavAll) {
    // The order makes one frame: events arrive, stepPad runs, the pushes are read, then clearFrame
    // ends the frame. Reading after clearFrame would miss them, since a push does not last into
    // the next frame.
    events();
    in.stepPad();
    std::string out;
    // The result follows this list's order, not the order of the events, so D pressed before Up
    // would still read "UR". Only the first entry names std::pair; the element type is deduced
    // from it and the other braces convert to it.
    for (auto [d, c] : {std::pair{Direction::Up, 'U'}, {Direction::Down, 'D'}, {Direction::Left, 'L'}, {Direction::Right, 'R'}})
        if (navPressed(in, d, sources)) out += c;
    in.clearFrame();
    return out;
}

TEST(Navigation, KeysAndPadPushTheirWays) {
    struct Case {
        const char* name;
        std::function<void(Input&)> events;
        unsigned sources;
        std::string ways;
    };
    // These helpers return closures that hold their own copy of the code or button, because the
    // table is built first and its events run later.
    auto key = [](int code) { return [code](Input& in) { in.keyDownEvent(code); }; };
    auto pad = [](PadButton b) { return [b](Input& in) { in.padButtonEvent(b, true); }; };
    // The sources mask limits which devices count: an arrow key gives nothing under kNavLetters,
    // and D gives nothing under kNavArrows. A held Ctrl or Alt silences the letters, while Ctrl
    // with an arrow still pushes. On the stick, negative LeftX is left and positive LeftY is down.
    const std::vector<Case> cases{
        {"Up", key(Key::Up), kNavAll, "U"},
        {"Down", key(Key::Down), kNavAll, "D"},
        {"Left", key(Key::Left), kNavAll, "L"},
        {"Right", key(Key::Right), kNavAll, "R"},
        {"W", key('W'), kNavAll, "U"},
        {"S", key('S'), kNavAll, "D"},
        {"A", key('A'), kNavAll, "L"},
        {"D", key('D'), kNavAll, "R"},
        {"dpup", pad(PadButton::DpadUp), kNavAll, "U"},
        {"dpright", pad(PadButton::DpadRight), kNavAll, "R"},
        {"stick left", [](Input& in) { in.padAxisEvent(PadAxis::LeftX, -0.9); }, kNavAll, "L"},
        {"stick down", [](Input& in) { in.padAxisEvent(PadAxis::LeftY, 0.9); }, kNavAll, "D"},
        {"two ways at once", [](Input& in) { in.keyDownEvent(Key::Up); in.keyDownEvent('D'); }, kNavAll, "UR"},
        {"other keys", [](Input& in) { in.keyDownEvent('Q'); in.keyDownEvent(Key::Space); }, kNavAll, ""},
        {"pad buttons", pad(PadButton::A), kNavAll, ""},
        {"Ctrl+S is a shortcut", [](Input& in) { in.keyDownEvent(Key::Control); in.keyDownEvent('S'); }, kNavAll, ""},
        {"Alt+A too", [](Input& in) { in.keyDownEvent(Key::Alt); in.keyDownEvent('A'); }, kNavAll, ""},
        {"Ctrl with an arrow", [](Input& in) { in.keyDownEvent(Key::Control); in.keyDownEvent(Key::Left); }, kNavAll, "L"},
        {"letters only: an arrow", key(Key::Left), kNavLetters, ""},
        {"letters only: A", key('A'), kNavLetters | kNavPad, "L"},
        {"arrows only: D", key('D'), kNavArrows, ""},
        {"no pad", pad(PadButton::DpadDown), kNavArrows | kNavLetters, ""},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh Input, so a key left down by one, such as Control, cannot change
        // the next.
        Input in;
        EXPECT_EQ(pushed(in, [&] { c.events(in); }, c.sources), c.ways) << c.name;
    }
}

TEST(Navigation, AHeldKeyPushesAgainOnlyWithTheSystemsRepeat) {
    Input in;
    EXPECT_EQ(pushed(in, [&] { in.keyDownEvent(Key::Down); }), "D");
    // The held state outlives the clearFrame inside pushed(), while the push itself does not. That
    // is why the next empty frame gives no way although Down is still held.
    EXPECT_TRUE(in.check(Key::Down));
    EXPECT_EQ(pushed(in, [] {}), "");  // held, nothing sent
    EXPECT_EQ(pushed(in, [&] { in.keyDownEvent(Key::Down); }), "D");  // a repeat
    EXPECT_FALSE(in.pressed(Key::Down));
    EXPECT_EQ(pushed(in, [&] { in.keyUpEvent(Key::Down); }), "");
    EXPECT_EQ(navDirection(in), std::nullopt);
    // Sent directly rather than through pushed(), so no clearFrame has run and the push is still
    // there for navDirection to read.
    in.keyDownEvent('A');
    EXPECT_EQ(navDirection(in), Direction::Left);
}

TEST(Navigation, EnterSpaceOrTheButtonAChoose) {
    struct Case {
        const char* name;
        std::function<void(Input&)> events;
        bool chooses;
    };
    const std::vector<Case> cases{
        {"Enter", [](Input& in) { in.keyDownEvent(Key::Enter); }, true},
        {"Space", [](Input& in) { in.keyDownEvent(Key::Space); }, true},
        {"pad A", [](Input& in) { in.padButtonEvent(PadButton::A, true); }, true},
        {"pad B", [](Input& in) { in.padButtonEvent(PadButton::B, true); }, false},
        {"a letter", [](Input& in) { in.keyDownEvent('E'); }, false},
        {"Space held from before, repeating",
         [](Input& in) {
             // With no key-up in between, the second event is a repeat. clearFrame drops the first
             // press, leaving only that repeat in the frame. Repeats move a selection but must not
             // confirm it, or holding Space across a change of screen would choose something there
             // too.
             in.keyDownEvent(Key::Space);
             in.clearFrame();
             in.keyDownEvent(Key::Space);
         },
         false},
    };
    for (const Case& c : cases) {
        Input in;
        c.events(in);
        EXPECT_EQ(navConfirmPressed(in), c.chooses) << c.name;
    }
}

}  // namespace
}  // namespace vessamire
