/*
 * Checks the translation from SDL keys to the game's key codes by calling gameKeyCode,
 * gameKeyEvent and deviceKeyCode directly, so no window or host is started. A table fixes the
 * codes of chosen keys, and a sweep over the whole scancode range looks for keys that get no code
 * or clash with another. The last tests cover the modifier flags and the device keys looked up by
 * name, which must agree with the codes the keys themselves give.
 */
#include "platform/sdl/sdl_keys.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

namespace vessamire {
namespace {

TEST(SdlKeys, TableOfCodes) {
    struct Case {
        SDL_Keycode sdl;
        int code;
    };
    // Letters come out as capitals whatever the shift state, left and right modifiers give one
    // code, and keypad digits equal those of the top row. Only SDLK_UNKNOWN gives 0, the value for
    // no key.
    const std::vector<Case> cases{
        {SDLK_a, 'A'}, {SDLK_m, 'M'}, {SDLK_z, 'Z'}, {SDLK_0, '0'}, {SDLK_9, '9'},
        {SDLK_KP_0, '0'}, {SDLK_KP_7, '7'},
        {SDLK_BACKSPACE, Key::Backspace}, {SDLK_TAB, Key::Tab}, {SDLK_RETURN, Key::Enter},
        {SDLK_KP_ENTER, Key::Enter}, {SDLK_LSHIFT, Key::Shift}, {SDLK_RSHIFT, Key::Shift},
        {SDLK_LCTRL, Key::Control}, {SDLK_RCTRL, Key::Control}, {SDLK_LALT, Key::Alt}, {SDLK_RALT, Key::Alt},
        {SDLK_ESCAPE, Key::Escape}, {SDLK_SPACE, Key::Space}, {SDLK_PAGEUP, Key::PageUp},
        {SDLK_PAGEDOWN, Key::PageDown}, {SDLK_END, Key::End}, {SDLK_HOME, Key::Home}, {SDLK_LEFT, Key::Left},
        {SDLK_UP, Key::Up}, {SDLK_RIGHT, Key::Right}, {SDLK_DOWN, Key::Down}, {SDLK_DELETE, Key::Delete},
        {SDLK_F1, Key::F1}, {SDLK_F5, Key::F5}, {SDLK_F12, Key::F12},
        {SDLK_COMMA, 188}, {SDLK_PERIOD, 190}, {SDLK_SLASH, 191}, {SDLK_MINUS, 189},
        {SDLK_AC_BACK, DeviceKey::Back}, {SDLK_MENU, DeviceKey::Menu}, {SDLK_AC_SEARCH, DeviceKey::Search},
        {SDLK_UNKNOWN, 0},
    };
    for (auto& c : cases) EXPECT_EQ(gameKeyCode(c.sdl), c.code) << SDL_GetKeyName(c.sdl);
}

TEST(SdlKeys, EveryKeyGetsItsOwnCodeAndOnlyIntendedKeysShareOne) {
    // Keys meant to share a code: the two of each modifier, the Enters, keypad digits.
    auto kp = [](int i) { return i == 0 ? SDLK_KP_0 : SDLK_KP_1 + (i - 1); };
    // These are pairs, not groups, so the three Enter keys take three entries. The order within a
    // pair doesn't matter, because the lookups below try both.
    std::set<std::pair<SDL_Keycode, SDL_Keycode>> sharing{
        {SDLK_LSHIFT, SDLK_RSHIFT}, {SDLK_LCTRL, SDLK_RCTRL},  {SDLK_LALT, SDLK_RALT},
        {SDLK_RETURN, SDLK_KP_ENTER}, {SDLK_RETURN, SDLK_RETURN2}, {SDLK_RETURN2, SDLK_KP_ENTER}};
    // SDL places keypad 0 after keypad 9, which is why kp() treats 0 apart: kp(5) is SDLK_KP_1 +
    // 4, keypad 5, and is paired with SDLK_0 + 5.
    for (int i = 0; i <= 9; ++i) sharing.insert({SDLK_0 + i, kp(i)});

    // Maps each code to the first key that produced it; both loops fill it, so characters are also
    // checked against the scancode keys.
    std::map<int, SDL_Keycode> seen;
    for (int sc = SDL_SCANCODE_A; sc < SDL_NUM_SCANCODES; ++sc) {
        // The macro sets SDL's scancode bit, so the letter A's scancode becomes a value other than
        // SDLK_a. Scancodes SDL has no name for are included and need a code as well.
        SDL_Keycode key = SDL_SCANCODE_TO_KEYCODE(static_cast<SDL_Scancode>(sc));
        int code = gameKeyCode(key);
        EXPECT_NE(code, 0) << "scancode " << sc;
        auto [it, fresh] = seen.emplace(code, key);
        if (!fresh) {
            bool allowed = sharing.count({it->second, key}) || sharing.count({key, it->second});
            EXPECT_TRUE(allowed) << SDL_GetKeyName(it->second) << " and " << SDL_GetKeyName(key) << " share "
                                 << code;
        }
    }
    // Characters of a standard layout too (their keycodes are the characters).
    for (SDL_Keycode key = 33; key < 127; ++key) {
        // Lower-case letters are left out, as they give the codes of their capitals, which
        // TableOfCodes checks.
        if (key >= SDLK_a && key <= SDLK_z) continue;
        int code = gameKeyCode(key);
        EXPECT_NE(code, 0) << key;
        // For '5' the code is already held by keypad 5 from the first loop, so emplace returns
        // that entry, and the pair is found in the order top row, keypad.
        auto [it, fresh] = seen.emplace(code, key);
        if (!fresh && it->second != key) {
            // A character keycode and a scancode keycode may name the same key (e.g. '5' and keypad 5).
            bool allowed = sharing.count({it->second, key}) || sharing.count({key, it->second});
            EXPECT_TRUE(allowed) << key << " and " << SDL_GetKeyName(it->second) << " share " << code;
        }
    }
}

TEST(SdlKeys, ModifierFlags) {
    struct Case {
        Uint16 mod;
        bool commandIsControl;
        bool ctrl, shift, alt;
    };
    // The left GUI key appears twice: it counts as ctrl only when commandIsControl is set. Num
    // Lock and Caps Lock set no flag.
    const std::vector<Case> cases{
        {KMOD_NONE, false, false, false, false}, {KMOD_LCTRL, false, true, false, false},
        {KMOD_RCTRL, false, true, false, false}, {KMOD_LSHIFT, false, false, true, false},
        {KMOD_RSHIFT | KMOD_LALT, false, false, true, true}, {KMOD_LGUI, false, false, false, false},
        {KMOD_LGUI, true, true, false, false}, {KMOD_NUM | KMOD_CAPS, false, false, false, false},
    };
    for (auto& c : cases) {
        SDL_Keysym sym{};
        sym.sym = SDLK_z;
        sym.mod = c.mod;
        KeyEvent e = gameKeyEvent(sym, c.commandIsControl);
        EXPECT_EQ(e.code, 'Z');
        EXPECT_EQ(e.ctrl, c.ctrl) << c.mod;
        EXPECT_EQ(e.shift, c.shift) << c.mod;
        EXPECT_EQ(e.alt, c.alt) << c.mod;
        // A new event starts unconsumed.
        EXPECT_FALSE(e.consumed);
    }
}

TEST(SdlKeys, DeviceKeysByName) {
    EXPECT_EQ(deviceKeyCode("BACK"), gameKeyCode(SDLK_AC_BACK));
    EXPECT_EQ(deviceKeyCode("MENU"), gameKeyCode(SDLK_MENU));
    EXPECT_EQ(deviceKeyCode("SEARCH"), gameKeyCode(SDLK_AC_SEARCH));
    // A set drops duplicates, so a size of 3 proves the codes differ.
    std::set<int> codes{deviceKeyCode("BACK"), deviceKeyCode("MENU"), deviceKeyCode("SEARCH")};
    EXPECT_EQ(codes.size(), 3u);
    EXPECT_EQ(codes.count(0), 0u);
    // Names match exactly, case included: "back" gives 0 although "BACK" has a code.
    for (const char* other : {"", "back", "HOME", "Escape", "VOLUME_UP"}) EXPECT_EQ(deviceKeyCode(other), 0) << other;
}

}  // namespace
}  // namespace vessamire
