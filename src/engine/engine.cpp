#include "engine/engine.h"

#include <algorithm>

#include "engine/host.h"

namespace vessamire {

Engine* Engine::instance_ = nullptr;

Engine::Engine(Host& host, int width, int height, int scale)
    : host_(host), scale_(std::max(scale, 1)) {
    screen = Bitmap(std::max(width, 1), std::max(height, 1), 0xFF000000u | backgroundColor);
    instance_ = this;
}

Engine::~Engine() {
    // Scenes, their entities and the game-wide tweens may point at each other;
    // ending them here leaves nothing behind.
    auto cur = std::move(world_);
    auto next = std::move(next_);
    if (cur) cur->end();
    if (next && next != cur) next->end();
    tweens.cancelAll();
    overlay.clear();
    if (instance_ == this) instance_ = nullptr;
}

void Engine::frame() {
    host_.pumpEvents(*this);
    input.stepPad();
    ++frames_;
    update();
    applySwitch();
    input.clearFrame();
    render();
    host_.setCursor(input.cursor);
    host_.present(screen, scale_);
    // Last, so that every flush asked for anywhere in the frame is one write.
    host_.writeFlushedStores();
}

void Engine::update() {
    auto w = world_;  // the world may be replaced while it runs
    if (w) w->updateLists();
    tweens.update();
    if (w && w->active) {
        w->tweens.update();
        w->update();
    }
    if (w) w->updateLists();
}

void Engine::setWorld(std::shared_ptr<World> w) {
    next_ = std::move(w);
    switchPending_ = true;
}

void Engine::applySwitch() {
    if (!switchPending_) return;
    switchPending_ = false;
    auto next = std::move(next_);
    next_.reset();
    if (next == world_) return;  // already current: nothing to end or begin
    auto old = world_;  // kept alive until its end() has run
    if (old) old->end();
    world_ = next;
    if (world_) {
        world_->begin();
        world_->updateLists();
    }
}

void Engine::render() {
    screen.clear(0xFF000000u | (backgroundColor & 0xFFFFFF));
    if (auto w = world_) w->render(screen);
    auto list = overlay;
    for (auto& g : list)
        if (g && g->visible) g->render(screen, {0, 0}, {0, 0});
}

// A key or press that a listener consumed is its alone: polling never sees it.
void Engine::deliverKeyDown(KeyEvent& e) {
    keyDownListeners.dispatch(e);
    if (!e.consumed) input.keyDownEvent(e.code);
}

void Engine::deliverKeyUp(KeyEvent& e) {
    input.keyUpEvent(e.code);
    keyUpListeners.dispatch(e);
}

void Engine::deliverMouseDown(MouseEvent& e) {
    input.mouseMoveEvent(e.x, e.y);
    mouseDownListeners.dispatch(e);
    if (!e.consumed) input.mouseDownEvent();
}

void Engine::deliverMouseUp(double x, double y) {
    input.mouseMoveEvent(x, y);
    input.mouseUpEvent();
}

void Engine::deliverMouseMove(double x, double y) { input.mouseMoveEvent(x, y); }

void Engine::deliverRightClick(MouseEvent& e) {
    input.mouseMoveEvent(e.x, e.y);
    rightClickListeners.dispatch(e);
}

void Engine::deliverPadButton(PadButton b, bool down) { input.padButtonEvent(b, down); }

void Engine::deliverPadAxis(PadAxis a, double value) { input.padAxisEvent(a, value); }

void Engine::deliverFocus(bool gained) {
    // Keys let go while the window was away never send their key-up.
    if (!gained) input.releaseAll();
    FocusEvent e;
    e.gained = gained;
    focusListeners.dispatch(e);
}

}  // namespace vessamire
