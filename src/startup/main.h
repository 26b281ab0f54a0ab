#pragma once
// The game object: owns the frame loop and the game state, sets up the game
// context every part reads (context/game.h), and makes the scenes it is asked for.
#include <string>

#include "context/game.h"
#include "context/scenes.h"
#include "engine/engine.h"
#include "engine/host.h"

namespace vessamire {

class Main : public Engine, public Game, private Scenes {
public:
    using Game::host;

    static Main* instance() { return static_cast<Main*>(Engine::instance()); }

    // Construction starts from a fresh GameState, then detects the platform, gives
    // the store its defaults, sets the text defaults, reads the pack, sizes the screen.
    explicit Main(Host& host);
    ~Main() override;
    void setStageProperties();
    void init();
    void update() override;

    void extraKeyListener(KeyEvent& e);
    void extraMouseListener(MouseEvent& e);
    void orientationChangeListener(const std::string& target, bool& allow);

    // Makes an embedded font available to texts by its name (once).
    static void registerFont(const std::string& name);

    // The smallest logical screen the layouts are made for.
    static constexpr int kMinLogicalWidth = 120, kMinLogicalHeight = 100;
    // Computes the scale and logical size for a window of w by h device pixels.
    struct ScreenSize {
        int width, height, scale;
    };
    static ScreenSize screenSizeFor(double w, double h);

private:
    static ScreenSize prepare(Host& host);
    Main(Host& host, ScreenSize size);
    void menu() override;
    void intro(bool outro) override;
    void level(int id, const std::string& mode) override;
    int keyListenerId_ = 0, mouseListenerId_ = 0;
};

}  // namespace vessamire
