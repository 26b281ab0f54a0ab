#pragma once
// A game controller made with SDL's virtual joysticks, for tests of the desktop host: SDL
// takes it for a real pad in the standard layout, so the host's game controller code reads
// it exactly as it would a pad plugged in. Its buttons and axes are SDL's own numbers
// (SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_AXIS_LEFTX): the layout below makes the
// joystick's numbers the same. What is set here reaches SDL's event queue at the next
// SDL_PollEvent, that is, the host's next pumpEvents().
#include <SDL.h>
#include <gtest/gtest.h>

namespace vessamire::testing {

class VirtualPad {
public:
    // Plugs it in. SDL's joysticks must be running: the host's start does that, or
    // SDL_InitSubSystem(SDL_INIT_JOYSTICK) for a pad there before the host.
    explicit VirtualPad(const char* name = "virtual pad") {
        SDL_VirtualJoystickDesc d{};
        d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        // Every button up to the d-pad's right and both sticks' axes (no triggers, which
        // rest at one end of their range): in SDL's order, one joystick number each.
        d.nbuttons = SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1;
        d.button_mask = (1u << d.nbuttons) - 1;
        d.naxes = SDL_CONTROLLER_AXIS_RIGHTY + 1;
        d.axis_mask = (1u << d.naxes) - 1;
        d.name = name;
        const int index = SDL_JoystickAttachVirtualEx(&d);
        EXPECT_GE(index, 0) << SDL_GetError();
        if (index < 0) return;
        joystick_ = SDL_JoystickOpen(index);
        EXPECT_NE(joystick_, nullptr) << SDL_GetError();
        if (joystick_) id_ = SDL_JoystickInstanceID(joystick_);
    }
    ~VirtualPad() { unplug(); }
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    bool plugged() const { return joystick_ != nullptr; }
    SDL_JoystickID instanceId() const { return id_; }

    void button(int sdlButton, bool down) {
        ASSERT_TRUE(joystick_);
        ASSERT_EQ(SDL_JoystickSetVirtualButton(joystick_, sdlButton, down ? SDL_PRESSED : SDL_RELEASED), 0)
            << SDL_GetError();
    }
    void axis(int sdlAxis, Sint16 value) {
        ASSERT_TRUE(joystick_);
        ASSERT_EQ(SDL_JoystickSetVirtualAxis(joystick_, sdlAxis, value), 0) << SDL_GetError();
    }

    // Pulls it out, whatever it holds. Must come before the host goes: SDL_Quit closes
    // every joystick, this one's handle with them.
    void unplug() {
        if (!joystick_) return;
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id_) {
                EXPECT_EQ(SDL_JoystickDetachVirtual(i), 0) << SDL_GetError();
                break;
            }
        SDL_JoystickClose(joystick_);
        joystick_ = nullptr;
    }

private:
    SDL_Joystick* joystick_ = nullptr;
    SDL_JoystickID id_ = -1;
};

}  // namespace vessamire::testing
