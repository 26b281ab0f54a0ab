// The credits page of the menu: four sections shown one at a time, line by line,
// each fading out together before the next; then round again.
#include <string>
#include <vector>

#include "screens/menu.h"
#include "context/game.h"
#include "engine/engine.h"

namespace vessamire {

namespace {

struct CreditItem {
    enum class Kind { Heading, Name, Link };
    Kind kind;
    std::string text;
    std::string url;
};

using Section = std::vector<CreditItem>;

CreditItem heading(std::string t) { return {CreditItem::Kind::Heading, std::move(t), ""}; }
CreditItem name(std::string t) { return {CreditItem::Kind::Name, std::move(t), ""}; }
CreditItem link(std::string t, std::string url) { return {CreditItem::Kind::Link, std::move(t), std::move(url)}; }

// Who and what made the game. Only the team and the tools we really use.
std::vector<Section> creditsTable() {
    return {
        // The team's name links to its site where one is set, and is plain text where none is.
        {heading("Created by"),
         Game::settings.siteUrl.empty() ? name("The Vessamire team") : link("The Vessamire team", Game::settings.siteUrl),
         heading("Developed with"),
         link("SDL", "https://www.libsdl.org/")},
        {heading("Music"), name("Our own synthesizer"), heading("Sound effects"), name("Our own synthesizer")},
        {heading("Libraries"), link("libcurl", "https://curl.se/"),
         link("nlohmann/json", "https://github.com/nlohmann/json"), link("Emscripten", "https://emscripten.org/"),
         link("stb", "https://github.com/nothings/stb")},
        {heading("Tested with"), link("GoogleTest", "https://github.com/google/googletest"), heading("Thanks to"),
         name("You, for playing")},
    };
}

CreditAction itemAction(MenuElement e) {
    CreditAction a;
    a.kind = CreditAction::Kind::Item;
    a.item = std::move(e);
    return a;
}

CreditAction pauseAction(int frames) {
    CreditAction a;
    a.kind = CreditAction::Kind::Pause;
    a.frames = frames;
    return a;
}

CreditAction groupAction(std::vector<MenuElement> g) {
    CreditAction a;
    a.kind = CreditAction::Kind::Group;
    a.group = std::move(g);
    return a;
}

// The roll's fades run to their end whatever the roll or the player does next.
void fade(World& scene, const MenuElement& e, double to) {
    MenuElement target = e;
    scene.tweens.tween([target](double a) { target.setAlpha(a); }, e.alpha(), to, 30, Ease::Linear);
}

}  // namespace

void Menu::addCredits() {
    const int H = Game::engine().height();
    std::vector<CreditAction> actions;

    for (const Section& section : creditsTable()) {
        std::vector<MenuElement> entries;
        for (const CreditItem& item : section) {
            MenuElement made = 0;
            switch (item.kind) {
                case CreditItem::Kind::Heading: {
                    TextOptions o;
                    o.color = static_cast<int>(palette::GREY);
                    o.align = Align::Center;
                    entries.emplace_back(1);
                    made = MenuElement(std::shared_ptr<Image>(std::make_shared<Text>(item.text, o)));
                    break;
                }
                case CreditItem::Kind::Name:
                    made = MenuElement(std::shared_ptr<Image>(std::make_shared<Text>(item.text)));
                    break;
                case CreditItem::Kind::Link:
                    made = MenuElement(std::shared_ptr<Entity>(makeURLButton(item.text, item.url)));
                    break;
            }
            entries.push_back(made);
            made.setAlpha(0);
            actions.push_back(itemAction(made));
        }
        // The space before the first heading goes below the section instead.
        entries.erase(entries.begin());
        entries.emplace_back(1);
        actions.push_back(pauseAction(150));
        actions.push_back(groupAction(entries));
        addElements(entries, 0, H, static_cast<int>(2 * H - backButton2->y));
    }

    // The page opens with the first heading and its row already shown.
    for (int k = 0; k < 2 && !actions.empty(); ++k) {
        CreditAction first = actions.front();
        actions.erase(actions.begin());
        first.item.setAlpha(1);
        actions.push_back(first);
    }
    creditActions = std::move(actions);
    creditTimer = 60;
}

void Menu::advanceCredits() {
    if (--creditTimer > 0 || creditActions.empty()) return;
    CreditAction action = creditActions.front();
    creditActions.erase(creditActions.begin());
    creditActions.push_back(action);
    switch (action.kind) {
        case CreditAction::Kind::Group:
            for (const MenuElement& e : action.group)
                if (!e.isSpace()) fade(*this, e, 0);
            creditTimer = 60;
            break;
        case CreditAction::Kind::Pause:
            creditTimer = action.frames;
            break;
        case CreditAction::Kind::Item:
            fade(*this, action.item, 1);
            creditTimer = 60;
            break;
    }
}

}  // namespace vessamire
