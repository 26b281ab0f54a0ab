/*
 * A clickable entity showing a caption, a given image or a named icon, with an optional tooltip.
 * update works out hovering from the pointer or the focus, then sets layer, tint and tooltip
 * timing and runs the callback on a click. render draws the button and, once the hover has lasted
 * long enough, its tooltip, moved to fit the screen. When Game::buttonTweak is set, clicks are
 * left to Main's mouse listener, which uses hitTest and disabled from here.
 */
#include "widgets/button.h"

#include <cstdio>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "content/pictures.h"
#include "engine/world.h"
#include "context/dumpable.h"
#include "context/game.h"
#include "engine/engine.h"

namespace vessamire {

namespace {

std::shared_ptr<Image> iconImage(const char* name) { return std::make_shared<Image>(assets::pictureBitmap(name)); }

// Eight bytes hold '#', six digits and the terminator; the mask drops any alpha bits so the digits
// always fit.
std::string hexColor(uint32_t rgb) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%06X", static_cast<unsigned>(rgb & 0xFFFFFF));
    return buf;
}

}  // namespace

Button::Button(int x, int y, Source source, std::function<void()> cb, std::string helpText,
               bool disabled, bool noCam, int sideMargin)
    : Entity(x, y) {
    setLayer(normalLayer);

    if (auto* caption = std::get_if<std::string>(&source)) {
        // Drawn pure white: the tint alone gives the caption its colour on screen.
        TextOptions o;
        o.color = 0xFFFFFF;
        image = std::make_shared<Text>(*caption, o);
    } else if (auto* given = std::get_if<std::shared_ptr<Image>>(&source)) {
        // The image is dereferenced without a check from here on, so a null one is refused at
        // once.
        if (!*given) throw std::runtime_error("button without a graphic");
        image = *given;
    } else {
        const ButtonIcon& icon = std::get<ButtonIcon>(source);
        image = iconImage(icon.name);
        iconName_ = icon.name;
    }
    graphic = image;

    image->x = sideMargin;
    // The margin widens the clickable area on both sides: an image 20 wide with margin 3 gives a
    // hitbox of 26, the picture starting at 3.
    setHitbox(image->width() + 2 * sideMargin, image->height(), 0, 0);

    // Must come before setDisabled, which blanks the type of a disabled button.
    type = "button";
    callback = std::move(cb);
    setDisabled(disabled);
    setHelpText(helpText);
    noCamera = noCam;

    registerDump();
}

// An image faded below half alpha also counts as disabled, though its type stays "button"; callers
// filtering by type still have to ask this.
bool Button::disabled() const { return disabledFlag_ || image->alpha < 0.5; }

void Button::setDisabled(bool d) {
    disabledFlag_ = d;
    if (d) {
        image->color = disabledColor;
        // Without the type, Main's mouse listener passes over this button.
        type.clear();
    } else {
        type = "button";
    }
}

std::string Button::helpText() const { return tooltip_ ? tooltip_->text() : std::string(); }

void Button::setHelpText(const std::string& text) {
    if (text.empty()) {
        tooltip_.reset();
        return;
    }
    if (tooltip_)
        tooltip_->setText(text);
    else
        tooltip_ = std::make_shared<Text>(text);
}

// The button's position in scene coordinates. A noCamera button keeps screen coordinates in x and
// y, so the camera is added: x 10 with cameraX 100 gives 110, comparable with the scene's mouse
// position.
Point Button::referencePoint() const {
    Point p{x, y};
    if (noCamera && world()) {
        p.x += world()->cameraX;
        p.y += world()->cameraY;
    }
    return p;
}

bool Button::hitTest(double sceneX, double sceneY) const {
    Point p = referencePoint();
    double left = p.x - originX, top = p.y - originY;
    // Right and bottom edges are excluded, so two buttons placed edge to edge never both take one
    // point.
    return sceneX >= left && sceneX < left + width && sceneY >= top && sceneY < top + height;
}

int Button::tooltipDelay() { return Game::touchscreen ? 2 : 20; }

bool Button::tooltipShown() const { return tooltip_ && hoverTimer > tooltipDelay(); }

void Button::update() {
    World* w = world();
    if (!w) return;
    Engine* game = Engine::instance();

    Point p = referencePoint();
    // Focus alone highlights the button and starts its tooltip, but the cursor change and the
    // click need the pointer.
    const bool pointed = pointerHover && Game::inputHover() && hitTest(w->mouseX(), w->mouseY());
    hovered_ = pointed || focused;

    if (hovered_ && !disabled()) {
        if (pointed) game->input.cursor = "button";
        setLayer(hoverLayer);
    } else {
        setLayer(normalLayer);
    }

    // Disabled buttons get here too, so their tooltips still appear.
    if (hovered_ && tooltip_) {
        ++hoverTimer;
        // The position follows the pointer only until the delay runs out. With a delay of 20 it is
        // last set on update 20 and the tooltip shows from update 21, staying put while the hover
        // lasts.
        if (hoverTimer <= tooltipDelay()) {
            if (Game::touchscreen || !pointed) {
                // No pointer to follow under a finger or the focus: sit at the button's corner instead.
                tooltipX_ = p.x - w->cameraX + width - 2;
                tooltipY_ = p.y - w->cameraY + height - 2;
            } else {
                tooltipX_ = game->input.mouseX;
                tooltipY_ = game->input.mouseY + 2;
            }
        }
    } else {
        hoverTimer = 0;
    }

    if (disabled()) {
        image->color = disabledColor;
        return;
    }
    image->color = hovered_ ? hoverColor : normalColor;

    // With buttonTweak on, Main's listener already fires the callback on the press; without this
    // test one click could run it twice.
    if (pointed && Game::inputClick() && callback && !Game::buttonTweak) {
        // The callback may replace itself or drop this button from its scene.
        auto keep = weak_from_this().lock();
        auto cb = callback;
        cb();
    }
}

void Button::render(Bitmap& target, Point camera) {
    if (!visible) return;
    // Scroll 0 keeps a noCamera button fixed on screen while the camera moves.
    if (graphic) graphic->setScroll(noCamera ? 0 : 1);
    Entity::render(target, camera);

    if (!tooltipShown()) return;
    Engine* eng = Engine::instance();
    const int W = eng ? eng->width() : target.width();
    const int H = eng ? eng->height() : target.height();
    const int tw = tooltip_->textWidth();
    const int th = tooltip_->textHeight();

    // A tooltip crossing the right edge flips to the left: W 120, tw 30 and x 100 end at 129, so x
    // becomes 69. If that falls below 0 it is centred instead. The result is kept in the member,
    // which update no longer rewrites once the tooltip shows.
    if (tooltipX_ + tw - 1 >= W) {
        tooltipX_ -= tw + 1;
        if (Game::touchscreen) tooltipX_ -= 4;
        if (tooltipX_ < 0) tooltipX_ = (W - (tw - 1)) / 2;
    }
    if (tooltipY_ + th - 1 >= H) {
        tooltipY_ -= th + 3;
        if (Game::touchscreen) tooltipY_ -= 4;
    }

    const int tx = static_cast<int>(tooltipX_);
    const int ty = static_cast<int>(tooltipY_);
    target.fillRect(tx, ty, tw - 1, th - 1, 0xFF000000u | palette::BLACK);
    target.fillRect(tx + 1, ty + 1, tw - 3, th - 3, 0xFF000000u | palette::GREY);
    tooltip_->setScroll(0);
    tooltip_->render(target, {static_cast<double>(tx), static_cast<double>(ty)}, {0, 0});
}

std::string Button::caption() const {
    if (auto* t = dynamic_cast<const Text*>(image.get())) return t->text();
    return "";
}

// The lambdas capture nothing and look up the engine at dump time, so they can be registered
// before any button or scene exists; the list is then empty.
void Button::registerDump() {
    dump::add("buttons", [] {
        nlohmann::json list = nlohmann::json::array();
        Engine* game = Engine::instance();
        if (!game || !game->world()) return list;
        for (const auto& e : game->world()->entities()) {
            auto* b = dynamic_cast<const Button*>(e.get());
            if (!b) continue;
            list.push_back({
                {"caption", b->caption()},
                {"icon", b->iconName()},
                {"x", b->x},
                {"y", b->y},
                {"w", b->width},
                {"h", b->height},
                {"layer", b->layer()},
                {"disabled", b->disabled()},
                {"visible", b->visible},
                {"noCamera", b->noCamera},
                {"tooltip", b->helpText()},
                {"tooltipShown", b->tooltipShown()},
                {"focused", b->focused},
                {"tint", hexColor(b->image->color)},
            });
        }
        return list;
    });
    dump::add("cursor", [] {
        Engine* game = Engine::instance();
        return nlohmann::json(game ? game->input.cursor : std::string("auto"));
    });
}

}  // namespace vessamire
