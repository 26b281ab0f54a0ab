#include "screens/intro.h"

#include <algorithm>
#include <string>

#include "context/game.h"
#include "context/scenes.h"
#include "engine/engine.h"
#include "engine/text.h"
#include "progress/sponsor.h"

namespace vessamire {

namespace {

// A line may carry a break where it reads best in a book; on screen only the
// wrapping decides.
const char* const INTRO_VERSE[] = {
    "No heart is broken\nbeyond repair:",
    "each scattered piece",
    "turns upright again",
    "in hands that care.",
};
const char* const OUTRO_VERSE[] = {
    "Here lies a heart,\nonce broken;",
    "by patient turns",
    "its breaking mended,",
    "its turning ended.",
};

}  // namespace

Intro::Intro(bool outro_) : outro(outro_) {
    Engine& game = Game::engine();
    const int W = game.width(), H = game.height();

    // Finishing the game earns its medals.
    if (outro) Sponsor::testMedals(true);

    // The verse, each line with a hanging indent for its wrapped part.
    TextOptions o;
    o.width = W - 1;
    o.wordWrap = true;
    o.leading = 0;
    o.leftMargin = 16;
    o.indent = -16;
    double y = 1;
    for (const char* line : outro ? OUTRO_VERSE : INTRO_VERSE) {
        std::string s = line;
        std::replace(s.begin(), s.end(), '\n', ' ');
        auto text = std::make_shared<Text>(s, o);
        add(std::make_shared<Entity>(1, y, text));
        y = static_cast<int>(y + text->height() + 4);
    }

    // The attribution, bottom right.
    TextOptions r;
    r.align = Align::Right;
    auto credit = std::make_shared<Text>(outro ? "- Anonymous epitaph" : "- Anonymous", r);
    add(std::make_shared<Entity>(W - credit->width(), H - credit->height(), credit));

    // The fade's black overlay, added last on the same layer, so it covers the texts.
    overlay = std::make_shared<RectGraphic>(W, H, palette::BLACK, 1);
    add(std::make_shared<Entity>(0, 0, overlay));

    // Cube-in: dark for most of the fade, clearing at its end.
    leaving = true;
    auto ov = overlay;
    tweens.tween([ov](double a) { ov->alpha = a; }, 1, 0, outro ? 150 : 30, Ease::CubeIn,
                 [this] { leaving = false; });
}

void Intro::update() {
    Game::engine().input.cursor = "auto";
    if (leaving) return;
    if (!Game::anyInput()) return;
    leaving = true;
    auto ov = overlay;
    tweens.tween([ov](double a) { ov->alpha = a; }, ov->alpha, 1, 90, Ease::Linear, [this] { next(); });
}

void Intro::next() {
    Engine& game = Game::engine();
    // The menu starts from a copy of the screen, so paint it black first: it rises from black.
    overlay->alpha = 1;
    game.screen.fillRect(0, 0, game.screen.width(), game.screen.height(), 0xFF000000u | palette::BLACK);
    Game::scenes().menu();
}

void Intro::dump(nlohmann::json& out) const {
    out["intro"] = {{"outro", outro}, {"leaving", leaving}, {"overlayAlpha", overlay ? overlay->alpha : 0.0}};
}

}  // namespace vessamire
