#pragma once
// Our own right-click pop-up: one item, drawn over the scene. A right click
// opens it at the pointer; a press on the item chooses it; a press anywhere
// else, or the focus going, closes it. While open it takes the left presses,
// as a system menu would, so a click that closes it does not reach the scene.
#include <functional>
#include <memory>
#include <string>

#include "engine/bitmap.h"

namespace vessamire {

class Engine;
class Graphic;
struct MouseEvent;

class ContextMenu {
public:
    ContextMenu(Engine& engine, std::string caption, std::function<void()> onChoose);
    ~ContextMenu();
    ContextMenu(const ContextMenu&) = delete;
    ContextMenu& operator=(const ContextMenu&) = delete;

    const std::string& caption() const { return caption_; }
    void setCaption(std::string caption);

    bool isOpen() const { return open_; }
    // Opens with its top-left at the point (logical screen pixels), kept on screen.
    void open(double x, double y);
    void close();
    // The item's box on the screen (also the whole pop-up).
    IRect itemRect() const { return rect_; }
    bool itemHovered() const;

    // Drops the engine's listeners; call while the engine is still alive.
    void detach();

private:
    class Popup;
    void rightClick(MouseEvent& e);
    void mouseDown(MouseEvent& e);
    void layout(double x, double y);

    Engine* engine_;
    std::string caption_;
    std::function<void()> onChoose_;
    std::shared_ptr<Popup> popup_;
    IRect rect_{};
    bool open_ = false;
    int rightId_ = 0, downId_ = 0, focusId_ = 0, keyId_ = 0;
};

}  // namespace vessamire
