#pragma once
// A scene whose pieces can be saved to a file and replaced from one, with the
// Ctrl/Shift shortcuts for save, open, undo and redo.
#include <string>

#include "engine/engine.h"
#include "engine/world.h"

namespace vessamire {

class LoadableWorld : public World {
public:
    // Installs the shortcut key handler; end() removes it.
    void begin() override;
    void end() override;

    // What Save writes; here nothing.
    virtual std::string getWorldData() { return {}; }
    // Replaces the scene's content with an opened file's bytes; here nothing.
    virtual void setWorldData(const std::string& bytes) { (void)bytes; }
    virtual void undo() {}
    virtual void redo() {}

    // The shortcut handler itself (public so tests can drive it with made-up events).
    void onKeyDown(KeyEvent& e);
    void save();
    void open();

private:
    SceneKeyListener keyListener_;
};

}  // namespace vessamire
