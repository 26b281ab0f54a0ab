#pragma once
// The main menu: the title with its faint cog, the column of entries, and two
// further pages the camera pans to, the level select (right) and the credits (below).
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/engine.h"
#include "engine/graphics.h"
#include "engine/text.h"
#include "engine/tween.h"
#include "engine/world.h"
#include "widgets/button.h"
#include "widgets/focus_ring.h"
#include "context/dumpable.h"

namespace vessamire {

// One entry of a column laid out by Menu::addElements: extra space in pixels,
// an entity placed by its hitbox, or a graphic placed by its own offset.
struct MenuElement {
    MenuElement(int pixels) : space(pixels) {}
    template <class T>
        requires std::is_base_of_v<Entity, T>
    MenuElement(std::shared_ptr<T> e) : entity(std::move(e)) {}
    template <class T>
        requires std::is_base_of_v<Image, T>
    MenuElement(std::shared_ptr<T> g) : graphic(std::move(g)) {}

    // Nothing at all, or a space of 0: left out of the layout.
    bool skipped() const { return !entity && !graphic && space == 0; }
    bool isSpace() const { return !entity && !graphic; }
    double width() const;
    double height() const;
    // Opacity of the thing (texts and buttons fade in the credits).
    double alpha() const;
    void setAlpha(double a) const;

    int space = 0;
    std::shared_ptr<Entity> entity;
    std::shared_ptr<Image> graphic;
};

// A step of the credits roll: a line to fade in, a pause, or a section to fade out.
struct CreditAction {
    enum class Kind { Item, Pause, Group };
    Kind kind = Kind::Pause;
    MenuElement item = 0;
    int frames = 0;
    std::vector<MenuElement> group;
};

class Menu : public World, public Dumpable {
public:
    Menu();
    std::string kind() const override { return "Menu"; }
    void begin() override;
    void end() override;
    void update() override;
    void dump(nlohmann::json& out) const override;

    // One page back; from the main page, to the intro on a local run.
    void back();

    // A function that opens `url` in a new browser window.
    static std::function<void()> makeURLFunction(const std::string& url);
    // A caption button opening `url`; it looks the same while faded out.
    std::shared_ptr<Button> makeURLButton(const std::string& text, const std::string& url);
    // Spreads a column evenly between the title's bottom and the screen's bottom
    // less `reserve`, adding each thing to the scene.
    void addElements(const std::vector<MenuElement>& list, double xOffset = 0, double yOffset = 0,
                     int reserve = 0);
    // The band under the title that page content fades into.
    void addFader(int layer);
    // The page-change sound and the cog's half turn (dir 1 going to a page, -1 back).
    void switchScreen(int dir = 1);
    // The level-select button of level i, placed but not added; null for hidden levels.
    std::shared_ptr<Button> addLevelButton(int i, const std::string& mode = "normal");
    // Builds the credits page and its roll.
    void addCredits();

    std::shared_ptr<Text> title;
    std::shared_ptr<Spritemap> cog;
    std::shared_ptr<Button> backButton;
    std::shared_ptr<Button> backButton2;
    std::shared_ptr<Button> muteButton, muteOverlay;
    std::shared_ptr<Button> playButton;
    std::shared_ptr<Tween> tween;
    std::vector<std::shared_ptr<Button>> normalLevels;
    std::vector<CreditAction> creditActions;
    int creditTimer = 0;
    bool creditMode = false;
    int buttonPadding = 1;
    // The level the play entry resumes, or -1.
    int resumeLevel = -1;

private:
    // The construction's steps, in the order the constructor runs them.
    void makeTitle();
    void makeCog();
    void makeLevelButtons();
    void makeEntries();
    void makeSnapshot();
    void makeIcons();

    void gotoLevelSelect();
    void gotoCredits();
    void pan(std::function<void(double)> set, std::string target, std::function<void()> done);
    void advanceCredits();
    std::shared_ptr<Entity> addFixed(std::shared_ptr<Graphic> g, double x, double y, int layer);

    // Ctrl+V: the clipboard's level code opens its level; a refused one says why for a while.
    void onKeyDown(KeyEvent& e);
    void pasted(const std::optional<std::string>& text);

    // The top-left corner of the page the last pan was heading for, and where the focus starts there.
    Point targetPage() const;
    std::shared_ptr<Button> pageStart() const;

    std::string target_ = "main";  // the page the last pan was heading for
    FocusRing focus_;
    std::shared_ptr<Image> snapshot_;
    SceneKeyListener keyListener_;
    std::shared_ptr<Entity> codeMessage_;
    int codeMessageFrames_ = 0;
};

}  // namespace vessamire
