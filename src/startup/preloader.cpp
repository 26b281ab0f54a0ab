/*
 * Shows loading progress straight in window pixels and then hands over to the game. Each call of
 * frame compares the host's byte counts and either draws the bar and percentage or, once loading
 * is complete, clears the window and calls startup. That creates Main, runs its two set-up calls
 * in order and passes ownership to the caller, after which frame returns null.
 */
#include "startup/preloader.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/text.h"
#include "startup/device_platform.h"
#include "startup/main.h"
#include "progress/sponsor.h"

namespace vessamire {

uint32_t Preloader::FG_COLOR = 16724838;

Preloader::Preloader(Host& host) : host_(host) {
    // Mobile devices get a plain dark screen.
    FG_COLOR = DevicePlatform::detect(host).touchscreen ? BG_COLOR : 16724838;
    // Measure the window.
    sw = host.stageWidth();
    sh = host.stageHeight();
    // The bar takes 80% of the window, centred: 800 pixels wide gives w 640 and px 80.
    w = static_cast<int>(sw * 0.8);
    h = 20;
    px = (sw - w) / 2;
    py = -10;
    // Fill the window.
    window_ = Bitmap(sw, sh, 0xFF000000 | BG_COLOR);
    // The percentage.
    Main::registerFont(FONT);
    TextOptions o;
    o.font = FONT;
    o.size = 16;
    o.color = static_cast<int>(FG_COLOR);
    text_ = std::make_unique<Text>("0%", o);
    textX_ = (sw - text_->textWidth()) / 2;
    // Windowed, fit mode.
    host.setFitMode();
    // The sponsor's hooks (none).
    Sponsor::init(host);
}

// Defined here because the header only forward-declares Text, and unique_ptr needs the complete
// type to delete it.
Preloader::~Preloader() = default;

std::string Preloader::percentText() const { return text_->text(); }

void Preloader::draw(double f) {
    window_.clear(0xFF000000 | BG_COLOR);
    int top = sh / 2 + py;
    window_.fillRect(px - 2, top - 2, w + 4, h + 4, 0xFF000000 | FG_COLOR);
    // Progress eats the bar away from the left: at f 0.25 and w 640, the first 160 pixels turn
    // back to background.
    window_.fillRect(px, top, static_cast<int>(f * w), h, 0xFF000000 | BG_COLOR);
    text_->setText(std::to_string(static_cast<int>(f * 100)) + "%");
    textX_ = (sw - text_->textWidth()) / 2;
    text_->render(window_, {static_cast<double>(textX_), sh / 2.0 + 20}, {0, 0});
}

std::unique_ptr<Main> Preloader::frame() {
    if (done_) return nullptr;
    double loaded = host_.bytesLoaded(), total = host_.bytesTotal();
    // Zero of zero bytes counts as complete, so the game then starts on the first frame.
    if (loaded >= total) {
        window_.clear(0xFF000000 | BG_COLOR);
        host_.present(window_, 1);
        return startup();
    }
    draw(total > 0 ? loaded / total : 0);
    host_.present(window_, 1);
    return nullptr;
}

std::unique_ptr<Main> Preloader::startup() {
    // Set before anything that can throw, so a failed start is not tried again on the next frame.
    done_ = true;
    auto game = std::make_unique<Main>(host_);
    // Attached to the window: the platform calls these two in order.
    game->setStageProperties();
    game->init();
    return game;
}

}  // namespace vessamire
