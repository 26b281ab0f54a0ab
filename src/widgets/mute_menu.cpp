/*
 * Keeps a one-item context menu in GameState::current, with a caption that follows Audio's mute
 * switch, and reports both in the sound dump. Clicking toggles Audio; Audio then calls back
 * through muteChanged to set the caption, so the M key updates it too.
 */
#include "widgets/mute_menu.h"

#include "audio/audio.h"
#include "context/dumpable.h"
#include "context/game.h"
#include "context/game_state.h"
#include "engine/engine.h"
#include "widgets/context_menu.h"

namespace vessamire {

namespace {

GameState::MuteMenuState& state() { return GameState::current.muteMenu; }

const char* muteCaption(bool muted) { return muted ? "Unmute" : "Mute"; }

}  // namespace

void MuteMenu::init(Engine& game) {
    reset();
    if (!Game::touchscreen) {
        state().menu = std::make_shared<ContextMenu>(game, muteCaption(Audio::mute()), [] { Audio::toggleMute(); });
        state().engine = &game;
        Audio::muteChanged = [](bool muted) {
            // Finds the menu at call time instead of capturing it, so after a reset this sees null
            // and does nothing.
            if (auto& m = state().menu) m->setCaption(muteCaption(muted));
        };
    }
    dump::add("sound", [] {
        nlohmann::json s = Audio::state();
        ContextMenu* m = contextMenu();
        s["contextMenu"] = m && m->isOpen() ? nlohmann::json(m->caption()) : nlohmann::json(nullptr);
        s["menuItem"] = m ? nlohmann::json(m->caption()) : nlohmann::json(nullptr);
        return s;
    });
}

void MuteMenu::reset() {
    auto& s = state();
    // The stored engine pointer is only compared here, never followed.
    if (s.menu && s.engine && Engine::instance() == s.engine) s.menu->detach();
    s = GameState::MuteMenuState{};
}

ContextMenu* MuteMenu::contextMenu() { return state().menu.get(); }

}  // namespace vessamire
