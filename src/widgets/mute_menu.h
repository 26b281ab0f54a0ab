#pragma once
// The desktop game's right-click menu: one item, "Mute" or "Unmute" as the
// switch stands, that flips it. None in touch mode.
namespace vessamire {

class ContextMenu;
class Engine;

class MuteMenu {
public:
    // After Audio::init, once per game; adds the menu's item to the dump's "sound".
    static void init(Engine& game);
    // Lets go of the menu: its listeners come off while the engine is still the live one.
    static void reset();
    // The menu, or null in touch mode (and before init).
    static ContextMenu* contextMenu();
};

}  // namespace vessamire
