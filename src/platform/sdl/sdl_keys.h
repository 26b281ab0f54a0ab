#pragma once
// SDL keycodes to the game's key codes: letters and digits are their
// upper-case ASCII codes, the rest follow the Key enum of engine.h, and the
// device keys get codes of their own above that range.
#include <SDL.h>

#include <string>

#include "engine/engine.h"

namespace vessamire {

namespace DeviceKey {
enum : int { Back = 0x10001, Menu = 0x10002, Search = 0x10003,
             // Keys without a code of ours: their SDL scancode or character, offset.
             OtherBase = 0x20000, CharacterBase = 0x100000 };
}

// The game's code for an SDL keycode; 0 only for a key SDL cannot name.
int gameKeyCode(SDL_Keycode key);

// A key event with the game's code and the modifier flags. With
// commandIsControl (Apple systems), the Command key also counts as Ctrl.
KeyEvent gameKeyEvent(const SDL_Keysym& sym, bool commandIsControl = false);

// The device keys by name ("BACK", "MENU", "SEARCH"); 0 for any other name.
int deviceKeyCode(const std::string& name);

}  // namespace vessamire
