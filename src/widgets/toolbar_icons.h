#pragma once
// What the menu and the level scene share in their rows of icons along the top
// edge: the side margin of each icon and the mute icon with its muted overlay.
#include <memory>

namespace vessamire {

class Button;

// The side margin of a toolbar icon for a screen `screenWidth` logical pixels
// wide: a wider target in touch mode, wider still on wide screens.
int toolbarIconMargin(int screenWidth, bool touch);

struct MuteIcons {
    std::shared_ptr<Button> button;   // toggles mute
    std::shared_ptr<Button> overlay;  // drawn over it, pink, while muted; no callback
};

// Makes the mute icon and its overlay at (0, 0), fixed to the screen, with side
// margin `margin`: the icon on `layer` (hovered `hoverLayer`), the overlay one
// layer in front of both. The overlay shows the current mute state and is handed
// to Audio, which shows and hides it from then on. The caller places both and
// adds them outside touch mode.
MuteIcons makeMuteIcons(int margin, int layer, int hoverLayer);

}  // namespace vessamire
