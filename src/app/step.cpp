#include "app/step.h"

#include "startup/main.h"
#include "startup/preloader.h"

namespace vessamire {

Step::Step(Host& host) : host_(host) {}

Step::~Step() = default;

void Step::step() {
    if (game_) {
        game_->frame();
        return;
    }
    // Built on the first step, not before: a browser host learns its window
    // size and its data's size only once the page is running.
    if (!preloader_) preloader_ = std::make_unique<Preloader>(host_);
    game_ = preloader_->frame();
    if (game_) preloader_.reset();
}

}  // namespace vessamire
