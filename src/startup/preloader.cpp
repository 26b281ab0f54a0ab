#include "startup/preloader.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/text.h"
#include "startup/device_platform.h"
#include "startup/main.h"
#include "startup/sponsor.h"

namespace vessamire {

uint32_t Preloader::FG_COLOR = 16724838;
Host* Preloader::stage = nullptr;

std::map<std::string, Preloader::Factory>& Preloader::classes() {
    static std::map<std::string, Factory> c{
        {"Main", [](Host& h) { return std::unique_ptr<Engine>(new Main(h)); }},
    };
    return c;
}

Preloader::Preloader(Host& host) : host_(host) {
    // Mobile devices get a plain dark screen.
    FG_COLOR = DevicePlatform::detect(host).touchscreen ? BG_COLOR : 16724838;
    // Measure the window.
    sw = host.stageWidth();
    sh = host.stageHeight();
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

Preloader::~Preloader() = default;

std::string Preloader::percentText() const { return text_->text(); }

void Preloader::draw(double f) {
    window_.clear(0xFF000000 | BG_COLOR);
    int top = sh / 2 + py;
    window_.fillRect(px - 2, top - 2, w + 4, h + 4, 0xFF000000 | FG_COLOR);
    window_.fillRect(px, top, static_cast<int>(f * w), h, 0xFF000000 | BG_COLOR);
    text_->setText(std::to_string(static_cast<int>(f * 100)) + "%");
    textX_ = (sw - text_->textWidth()) / 2;
    text_->render(window_, {static_cast<double>(textX_), sh / 2.0 + 20}, {0, 0});
}

std::unique_ptr<Engine> Preloader::frame() {
    if (done_) return nullptr;
    double loaded = host_.bytesLoaded(), total = host_.bytesTotal();
    if (loaded >= total) {
        window_.clear(0xFF000000 | BG_COLOR);
        host_.present(window_, 1);
        return startup();
    }
    draw(total > 0 ? loaded / total : 0);
    host_.present(window_, 1);
    return nullptr;
}

std::unique_ptr<Engine> Preloader::startup() {
    stage = &host_;
    done_ = true;
    auto it = classes().find(mainClassName);
    if (it == classes().end()) return nullptr;
    auto game = it->second(host_);
    // Attached to the window: the platform calls these two in order.
    if (auto* m = dynamic_cast<Main*>(game.get())) {
        m->setStageProperties();
        m->init();
    }
    return game;
}

}  // namespace vessamire
