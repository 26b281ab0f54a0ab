#include "widgets/context_menu.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/text.h"
#include "context/palette.h"

namespace vessamire {

// The pop-up's picture: a grey frame round one caption; the item lights up
// pink under the pointer.
class ContextMenu::Popup : public Graphic {
public:
    explicit Popup(ContextMenu& menu) : menu(&menu) { text = std::make_shared<Text>(""); }
    void render(Bitmap& target, Point, Point) override {
        if (!menu) return;
        const IRect r = menu->rect_;
        const bool hot = menu->itemHovered();
        target.fillRect(r.x, r.y, r.w, r.h, 0xFF000000 | palette::GREY);
        target.fillRect(r.x + 1, r.y + 1, r.w - 2, r.h - 2, 0xFF000000 | (hot ? palette::PINK : palette::WHITE));
        text->setColor(hot ? palette::WHITE : palette::BLACK);
        text->render(target, {double(r.x + 1), double(r.y + 1)}, {0, 0});
    }
    std::shared_ptr<Text> text;
    ContextMenu* menu;  // cleared when the menu goes first
};

ContextMenu::ContextMenu(Engine& engine, std::string caption, std::function<void()> onChoose)
    : engine_(&engine), caption_(std::move(caption)), onChoose_(std::move(onChoose)) {
    popup_ = std::make_shared<Popup>(*this);
    popup_->setScroll(0);
    popup_->text->setText(caption_);
    rightId_ = engine.rightClickListeners.add([this](MouseEvent& e) { rightClick(e); });
    downId_ = engine.mouseDownListeners.add([this](MouseEvent& e) { mouseDown(e); });
    // A system menu closes when the window loses the focus; so does ours.
    focusId_ = engine.focusListeners.add([this](FocusEvent& e) {
        if (!e.gained) close();
    });
    // Escape closes it, as it does a system menu, and goes no further: it must
    // not also leave the level behind it. Other keys reach the game as ever.
    keyId_ = engine.keyDownListeners.add([this](KeyEvent& e) {
        if (!open_ || e.code != Key::Escape) return;
        close();
        e.consumed = true;
    });
}

ContextMenu::~ContextMenu() {
    // The engine may already be gone at exit, so it is not touched here;
    // detach() is the way out while it lives. A stray overlay entry draws nothing.
    popup_->menu = nullptr;
}

void ContextMenu::detach() {
    if (!engine_) return;
    close();
    engine_->rightClickListeners.remove(rightId_);
    engine_->mouseDownListeners.remove(downId_);
    engine_->focusListeners.remove(focusId_);
    engine_->keyDownListeners.remove(keyId_);
    engine_ = nullptr;
}

void ContextMenu::setCaption(std::string caption) {
    caption_ = std::move(caption);
    popup_->text->setText(caption_);
    // Keep the box round the new caption, where it stands.
    if (open_) layout(rect_.x, rect_.y);
}

void ContextMenu::layout(double x, double y) {
    const int w = popup_->text->width() + 2;
    const int h = popup_->text->height() + 2;
    int left = static_cast<int>(std::floor(x));
    int top = static_cast<int>(std::floor(y));
    if (engine_) {
        left = std::min(left, engine_->width() - w);
        top = std::min(top, engine_->height() - h);
    }
    rect_ = {std::max(left, 0), std::max(top, 0), w, h};
}

void ContextMenu::open(double x, double y) {
    if (!engine_) return;
    layout(x, y);
    if (!open_) engine_->overlay.push_back(popup_);
    open_ = true;
}

void ContextMenu::close() {
    if (!open_) return;
    open_ = false;
    if (!engine_) return;
    auto& o = engine_->overlay;
    o.erase(std::remove(o.begin(), o.end(), std::static_pointer_cast<Graphic>(popup_)), o.end());
}

bool ContextMenu::itemHovered() const {
    if (!open_ || !engine_) return false;
    const double mx = engine_->input.mouseX, my = engine_->input.mouseY;
    return mx >= rect_.x && mx < rect_.x + rect_.w && my >= rect_.y && my < rect_.y + rect_.h;
}

void ContextMenu::rightClick(MouseEvent& e) {
    open(e.x, e.y);
    e.consumed = true;
}

void ContextMenu::mouseDown(MouseEvent& e) {
    if (!open_ || !engine_) return;
    const bool onItem = e.x >= rect_.x && e.x < rect_.x + rect_.w && e.y >= rect_.y && e.y < rect_.y + rect_.h;
    close();
    // The press belongs to the menu: neither the button dispatch nor the
    // scene's polling sees it.
    e.consumed = true;
    engine_->input.mousePressed = false;
    if (onItem && onChoose_) onChoose_();
}

}  // namespace vessamire
