#pragma once
// Real SDL events pushed into SDL's queue, for tests of the desktop host under SDL's dummy
// drivers: what the host's pumpEvents() then reads is what a window would have sent.
#include <SDL.h>
#include <gtest/gtest.h>

namespace vessamire::testing {

inline void push(SDL_Event ev) {
    ev.common.timestamp = SDL_GetTicks();
    ASSERT_EQ(SDL_PushEvent(&ev), 1) << SDL_GetError();
}
inline void mouseButton(Uint32 type, Uint8 button, int x, int y, Uint32 which = 0) {
    SDL_Event ev{};
    ev.type = type;
    ev.button.button = button;
    ev.button.x = x;
    ev.button.y = y;
    ev.button.which = which;
    ev.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    push(ev);
}
inline void motion(int x, int y, Uint32 which = 0) {
    SDL_Event ev{};
    ev.type = SDL_MOUSEMOTION;
    ev.motion.x = x;
    ev.motion.y = y;
    ev.motion.which = which;
    push(ev);
}
inline void finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event ev{};
    ev.type = type;
    ev.tfinger.touchId = 1;
    ev.tfinger.fingerId = id;
    ev.tfinger.x = x;
    ev.tfinger.y = y;
    push(ev);
}
inline void key(Uint32 type, SDL_Keycode sym, Uint16 mod = KMOD_NONE, Uint8 repeat = 0) {
    SDL_Event ev{};
    ev.type = type;
    ev.key.keysym.sym = sym;
    ev.key.keysym.mod = mod;
    ev.key.repeat = repeat;
    ev.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    push(ev);
}
inline void windowEvent(Uint8 what) {
    SDL_Event ev{};
    ev.type = SDL_WINDOWEVENT;
    ev.window.event = what;
    push(ev);
}

}  // namespace vessamire::testing
