#pragma once
// The program, one displayed frame at a time. Every host's loop calls step():
// the SDL window 60 times a second, the headless runner once per scripted
// frame, the browser from its animation frame callback. Nothing here blocks,
// so a browser that must return to its event loop after each frame can run it.
#include <memory>

namespace vessamire {

class Host;
class Main;
class Preloader;

class Step {
public:
    explicit Step(Host& host);
    ~Step();
    Step(const Step&) = delete;
    Step& operator=(const Step&) = delete;

    // The loading screen's frame until the game's bytes are in (the frame that
    // finds them complete builds the game), then the game's frame.
    void step();
    // The game object once it is built, null while loading.
    Main* game() const { return game_.get(); }

private:
    Host& host_;
    std::unique_ptr<Preloader> preloader_;
    std::unique_ptr<Main> game_;
};

}  // namespace vessamire
