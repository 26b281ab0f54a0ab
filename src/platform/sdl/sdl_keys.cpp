/*
 * Turns SDL key data into the plain integer codes and modifier flags that the engine's key events
 * carry. gameKeyCode does the lookup in three stages: contiguous ranges by arithmetic, single keys
 * by a switch, and an offset fallback for the rest. gameKeyEvent builds on it and adds the
 * modifiers, while deviceKeyCode answers by name with the same codes the switch gives for the
 * device keys, so the two can be compared. Nothing here keeps state.
 */
#include "platform/sdl/sdl_keys.h"

namespace vessamire {

int gameKeyCode(SDL_Keycode key) {
    // SDL names a letter key by its lower-case character whatever Shift does, so C gives 'A' + 2,
    // which is 'C'.
    if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
    // Needs the twelve codes from Key::F1 on to be consecutive: F3 gives Key::F1 + 2. F13 and up
    // go to the scancode fallback.
    if (key >= SDLK_F1 && key <= SDLK_F12) return Key::F1 + (key - SDLK_F1);
    switch (key) {
        case SDLK_BACKSPACE: return Key::Backspace;
        case SDLK_TAB: return Key::Tab;
        case SDLK_RETURN:
        case SDLK_RETURN2:
        case SDLK_KP_ENTER: return Key::Enter;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT: return Key::Shift;
        case SDLK_LCTRL:
        case SDLK_RCTRL: return Key::Control;
        case SDLK_LALT:
        case SDLK_RALT: return Key::Alt;
        case SDLK_ESCAPE: return Key::Escape;
        case SDLK_SPACE: return Key::Space;
        case SDLK_PAGEUP: return Key::PageUp;
        case SDLK_PAGEDOWN: return Key::PageDown;
        case SDLK_END: return Key::End;
        case SDLK_HOME: return Key::Home;
        case SDLK_LEFT: return Key::Left;
        case SDLK_UP: return Key::Up;
        case SDLK_RIGHT: return Key::Right;
        case SDLK_DOWN: return Key::Down;
        case SDLK_DELETE: return Key::Delete;
        // The keypad's digits type digits.
        case SDLK_KP_0: return '0';
        case SDLK_KP_1: return '1';
        case SDLK_KP_2: return '2';
        case SDLK_KP_3: return '3';
        case SDLK_KP_4: return '4';
        case SDLK_KP_5: return '5';
        case SDLK_KP_6: return '6';
        case SDLK_KP_7: return '7';
        case SDLK_KP_8: return '8';
        case SDLK_KP_9: return '9';
        // Android's back key arrives as AC Back.
        case SDLK_AC_BACK: return DeviceKey::Back;
        case SDLK_MENU: return DeviceKey::Menu;
        case SDLK_AC_SEARCH: return DeviceKey::Search;
        // The customary browser codes for the rest of a standard keyboard.
        case SDLK_PAUSE: return 19;
        case SDLK_CAPSLOCK: return 20;
        case SDLK_INSERT: return 45;
        case SDLK_KP_MULTIPLY: return 106;
        case SDLK_KP_PLUS: return 107;
        case SDLK_KP_MINUS: return 109;
        case SDLK_KP_PERIOD: return 110;
        case SDLK_KP_DIVIDE: return 111;
        case SDLK_NUMLOCKCLEAR: return 144;
        case SDLK_SCROLLLOCK: return 145;
        case SDLK_SEMICOLON: return 186;
        case SDLK_EQUALS: return 187;
        case SDLK_COMMA: return 188;
        case SDLK_MINUS: return 189;
        case SDLK_PERIOD: return 190;
        case SDLK_SLASH: return 191;
        case SDLK_BACKQUOTE: return 192;
        case SDLK_LEFTBRACKET: return 219;
        case SDLK_BACKSLASH: return 220;
        case SDLK_RIGHTBRACKET: return 221;
        case SDLK_QUOTE: return 222;
        default: break;
    }
    // Any other key still counts as a key press, with a code of its own.
    if (key == SDLK_UNKNOWN) return 0;
    // SDL sets this bit on keycodes made from a scancode instead of a character. With it cleared,
    // F13 (scancode 104) gives 0x20000 + 0x68 = 0x20068.
    if (key & SDLK_SCANCODE_MASK) return DeviceKey::OtherBase + (key & ~SDLK_SCANCODE_MASK);
    return DeviceKey::CharacterBase + key;
}

KeyEvent gameKeyEvent(const SDL_Keysym& sym, bool commandIsControl) {
    KeyEvent e;
    e.code = gameKeyCode(sym.sym);
    // Each KMOD mask covers the left and the right key, so either one sets the flag.
    e.ctrl = (sym.mod & KMOD_CTRL) != 0 || (commandIsControl && (sym.mod & KMOD_GUI) != 0);
    e.shift = (sym.mod & KMOD_SHIFT) != 0;
    e.alt = (sym.mod & KMOD_ALT) != 0;
    return e;
}

int deviceKeyCode(const std::string& name) {
    if (name == "BACK") return DeviceKey::Back;
    if (name == "MENU") return DeviceKey::Menu;
    if (name == "SEARCH") return DeviceKey::Search;
    return 0;
}

}  // namespace vessamire
