/*
 * Works out icon margins and builds the mute icon with its overlay as two buttons stacked at one
 * spot. Only the lower button toggles Audio.
 */
#include "widgets/toolbar_icons.h"

#include "audio/audio.h"
#include "widgets/button.h"
#include "context/palette.h"

namespace vessamire {

int toolbarIconMargin(int screenWidth, bool touch) {
    int p = touch ? 3 : 1;
    // Only the touch margin of 3 can be cut: at 140 wide touch gets 2 and desktop keeps 1. At 175
    // both get 4, at 181 both get 5.
    if (screenWidth < 149 && p > 2) p = 2;
    if (screenWidth > 170) p = 4;
    if (screenWidth > 180) p = 5;
    return p;
}

MuteIcons makeMuteIcons(int margin, int layer, int hoverLayer) {
    MuteIcons m;
    m.button = std::make_shared<Button>(0, 0, Button::AUDIO, [] { Audio::toggleMute(); }, "Mute", false, true, margin);
    m.overlay = std::make_shared<Button>(0, 0, Button::AUDIO_MUTE, nullptr, "Unmute", false, true, margin);
    m.button->normalLayer = layer;
    m.button->hoverLayer = hoverLayer;
    m.button->setLayer(layer);
    // A lower layer number is nearer the front.
    m.overlay->normalLayer = layer - 1;
    m.overlay->hoverLayer = hoverLayer - 1;
    m.overlay->setLayer(layer - 1);
    m.overlay->normalColor = palette::PINK;
    m.overlay->hoverColor = palette::WHITE;
    m.overlay->image->color = palette::PINK;
    m.overlay->visible = Audio::mute();
    Audio::muteOverlay = m.overlay;
    return m;
}

}  // namespace vessamire
