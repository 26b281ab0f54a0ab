#pragma once
// The fixed-step frame loop. One frame, in order: the host pumps events (raw
// listeners run at once), held pad directions step, update(), a pending world
// switch takes effect, input this-frame flags clear, the world renders, the host
// presents, the stores flushed during the frame are written.
#include <functional>
#include <map>
#include <memory>

#include "engine/bitmap.h"
#include "engine/input.h"
#include "engine/tween.h"
#include "engine/world.h"

namespace vessamire {

class Host;

struct KeyEvent {
    int code = 0;
    bool ctrl = false, shift = false, alt = false;
    bool repeat = false;    // a key-down sent again while the key is held
    bool consumed = false;  // stops later listeners and the host's default action
};

struct FocusEvent {
    bool gained = true;
    bool consumed = false;
};

struct MouseEvent {
    double x = 0, y = 0;  // logical screen pixels
    int button = 1;       // 1 left, 2 middle, 3 right
    bool consumed = false;
};

// Listeners in the order they were added; dispatch stops at the first that consumes.
template <class Event>
class Listeners {
public:
    int add(std::function<void(Event&)> f) {
        int id = next_++;
        list_.emplace(id, std::move(f));
        return id;
    }
    void remove(int id) { list_.erase(id); }
    void dispatch(Event& e) {
        auto copy = list_;  // listeners may add or remove listeners
        for (auto& [id, f] : copy) {
            if (!list_.count(id)) continue;
            f(e);
            if (e.consumed) break;
        }
    }
    size_t size() const { return list_.size(); }

private:
    std::map<int, std::function<void(Event&)>> list_;
    int next_ = 1;
};

// Our own key codes (letters and digits are their upper-case ASCII codes).
namespace Key {
enum : int {
    Backspace = 8, Tab = 9, Enter = 13, Shift = 16, Control = 17, Alt = 18, Escape = 27, Space = 32,
    PageUp = 33, PageDown = 34, End = 35, Home = 36,
    Left = 37, Up = 38, Right = 39, Down = 40, Delete = 46,
    F1 = 112, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
};
}
// "Escape", "Left", "R", "F1"...; 0 when unknown. And back.
int keyFromName(const std::string& name);
std::string keyName(int code);

class Engine {
public:
    Engine(Host& host, int width, int height, int scale);
    virtual ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine* instance() { return instance_; }

    // One whole frame.
    void frame();
    // The game object's per-frame step. Default: apply pending lists, game-wide
    // tweens, the world's tweens, the world's update, apply pending lists.
    virtual void update();

    // Asks for a switch; it takes effect after this frame's update (last request wins).
    void setWorld(std::shared_ptr<World> w);
    const std::shared_ptr<World>& world() const { return world_; }
    const std::shared_ptr<World>& pendingWorld() const { return next_; }
    // Applies a pending switch now (end old, begin new). Called by frame().
    void applySwitch();
    // Makes the world current at once (start-up, tests).
    void switchNow(std::shared_ptr<World> w) { setWorld(std::move(w)); applySwitch(); }

    Host& host() { return host_; }
    Input input;
    TweenList tweens;  // game-wide
    Bitmap screen;
    uint32_t backgroundColor = 0x202020;
    int width() const { return screen.width(); }
    int height() const { return screen.height(); }
    int scale() const { return scale_; }
    long frameCount() const { return frames_; }

    // Raw events, delivered by the host between frames.
    Listeners<KeyEvent> keyDownListeners;
    Listeners<KeyEvent> keyUpListeners;
    Listeners<MouseEvent> mouseDownListeners;
    Listeners<MouseEvent> rightClickListeners;
    Listeners<FocusEvent> focusListeners;

    // Host entry points: record into Input, then run the listeners.
    void deliverKeyDown(KeyEvent& e);
    void deliverKeyUp(KeyEvent& e);
    void deliverMouseDown(MouseEvent& e);
    void deliverMouseUp(double x, double y);
    void deliverMouseMove(double x, double y);
    // A game controller (any one: all that are plugged in act as one).
    void deliverPadButton(PadButton b, bool down);
    void deliverPadAxis(PadAxis a, double value);
    void deliverRightClick(MouseEvent& e);
    void deliverFocus(bool gained);

    // Drawn over the world, fixed to the screen (pop-ups owned by the game).
    std::vector<std::shared_ptr<Graphic>> overlay;

    void render();

private:
    static Engine* instance_;
    Host& host_;
    std::shared_ptr<World> world_, next_;
    bool switchPending_ = false;
    int scale_;
    long frames_ = 0;
};

// A scene's key-down listener on the running engine, from its begin to its end (or its
// owner's end): taken off only on the engine that holds it, which a later game may have
// replaced.
class SceneKeyListener {
public:
    SceneKeyListener() = default;
    SceneKeyListener(const SceneKeyListener&) = delete;
    SceneKeyListener& operator=(const SceneKeyListener&) = delete;
    ~SceneKeyListener() { remove(); }
    void add(std::function<void(KeyEvent&)> f) {
        remove();
        engine_ = Engine::instance();
        if (engine_) id_ = engine_->keyDownListeners.add(std::move(f));
    }
    void remove() {
        if (id_ && engine_ && Engine::instance() == engine_) engine_->keyDownListeners.remove(id_);
        id_ = 0;
        engine_ = nullptr;
    }

private:
    Engine* engine_ = nullptr;
    int id_ = 0;
};

}  // namespace vessamire
