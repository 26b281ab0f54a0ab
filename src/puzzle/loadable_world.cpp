#include "puzzle/loadable_world.h"

#include <memory>
#include <optional>

#include "engine/engine.h"
#include "engine/host.h"
#include "leveldata/level_code.h"

namespace vessamire {

void LoadableWorld::begin() {
    World::begin();
    keyListener_.add([this](KeyEvent& e) { onKeyDown(e); });
}

void LoadableWorld::end() {
    keyListener_.remove();
    World::end();
}

void LoadableWorld::onKeyDown(KeyEvent& e) {
    if (!e.ctrl && !e.shift) return;
    switch (e.code) {
        case 'S': save(); break;
        case 'O': open(); break;
        case 'Z':
            if (e.ctrl && e.shift) redo();
            else undo();
            break;
        case 'Y': redo(); break;
        case 'C':
            // The board as it stands, as a level code to pass on.
            if (!e.ctrl) return;
            if (Engine* eng = Engine::instance()) eng->host().setClipboardText(encodeLevelCode(getWorldData()));
            break;
        default: return;
    }
    // Keep the platform's own Ctrl+S / Ctrl+O from acting as well.
    e.consumed = true;
}

void LoadableWorld::save() {
    Engine* eng = Engine::instance();
    if (!eng) return;
    eng->host().saveFileDialog("", getWorldData(), [](bool) {});
}

void LoadableWorld::open() {
    Engine* eng = Engine::instance();
    if (!eng) return;
    std::weak_ptr<World> self = weak_from_this();
    eng->host().openFileDialog([self](std::optional<std::string> bytes) {
        if (!bytes) return;  // cancelled
        auto w = self.lock();
        // A file picked after the scene was left has nowhere to go.
        Engine* now = Engine::instance();
        if (!w || !now || now->world() != w) return;
        static_cast<LoadableWorld*>(w.get())->setWorldData(*bytes);
    });
}

}  // namespace vessamire
