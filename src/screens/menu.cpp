/*
 * Lays out the menu as three pages in one world: the main page at the origin, level select one
 * screen to the right and credits one screen below. Changing page pans the camera, while the
 * title, cog, fader and icons stay fixed to the screen. The constructor builds everything in a set
 * order, since later steps measure or read what earlier ones made. Each frame update() advances
 * the credits, handles the back keys and moves the focus on the page being headed for. Ctrl+V asks
 * the host for the clipboard and opens a level code found there.
 */
#include "screens/menu.h"

#include <cmath>

#include "content/pictures.h"
#include "audio/audio.h"
#include "context/game.h"
#include "context/scenes.h"
#include "engine/engine.h"
#include "engine/host.h"
#include "leveldata/level_record.h"
#include "progress/logger.h"
#include "puzzle/cog.h"
#include "puzzle/level.h"
#include "puzzle/shared_levels.h"
#include "widgets/toolbar_icons.h"

namespace vessamire {

namespace {

Engine& game() { return Game::engine(); }

// The maker's web site and a path on it, without doubling the slash between them.
std::string siteLink(const std::string& path) {
    std::string base = Game::settings.siteUrl;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + path;
}

}  // namespace

// An element wraps an entity, a bare graphic or a space. The entity is asked first, and a space
// without either has no width.
double MenuElement::width() const {
    if (entity) return entity->width;
    return graphic ? graphic->width() : 0;
}

double MenuElement::height() const {
    if (entity) return entity->height;
    return graphic ? graphic->height() : 0;
}

double MenuElement::alpha() const {
    if (auto* b = dynamic_cast<Button*>(entity.get())) return b->alpha();
    return graphic ? graphic->alpha : 1;
}

// It is const because it changes the shared button or graphic, not the element. A copy held by a
// fade therefore still acts on what the page shows.
void MenuElement::setAlpha(double a) const {
    if (auto* b = dynamic_cast<Button*>(entity.get())) b->setAlpha(a);
    else if (graphic) graphic->alpha = a;
}

// Zero scroll keeps the graphic in place while the camera pans between pages. Lower layers are
// drawn in front: the title at -12 covers the cog at -11.
std::shared_ptr<Entity> Menu::addFixed(std::shared_ptr<Graphic> g, double x, double y, int layer) {
    g->setScroll(0);
    auto e = std::make_shared<Entity>(x, y, std::move(g));
    e->setLayer(layer);
    add(e);
    return e;
}

// The order matters. The title's height places the cog, the fader and the entries;
// makeLevelButtons() finds the level to resume before makeEntries() labels the play button;
// makeIcons() needs buttonPadding; and addCredits() reserves room for backButton2, which
// makeEntries() creates.
Menu::Menu() {
    Audio::startMusic();
    makeTitle();
    addFader(-10);
    makeCog();
    makeLevelButtons();
    makeEntries();
    makeSnapshot();
    buttonPadding = toolbarIconMargin(game().width(), Game::touchscreen);
    makeIcons();
    addCredits();
}

void Menu::makeTitle() {
    TextOptions t;
    t.font = "romance";
    t.size = 16;
    t.color = static_cast<int>(palette::PINK);
    t.align = Align::Center;
    title = std::make_shared<Text>("Vessamire", t);
    title->x = (game().width() - title->width()) / 2.0;
    title->y = 0;
    addFixed(title, 0, 0, -12);
}

void Menu::makeCog() {
    // The level cogs' frame, faint behind the title; it turns on every page change.
    cog = std::make_shared<Spritemap>(assets::pictureBitmap("COG"), 16, 16);
    cog->setFrame(Cog::cogChoice);
    cog->centerOrigin();
    cog->alpha = 0.5;
    addFixed(cog, game().width() / 2.0, title->height() / 2.0 + 3, -11);
}

// The buttons are only collected here. gotoLevelSelect() adds them to the world and back() removes
// them again.
void Menu::makeLevelButtons() {
    auto packIt = Level::levelPacks.find("normal");
    if (packIt == Level::levelPacks.end()) return;
    const Pack& pack = packIt->second;
    const std::optional<std::string> resume = record::resumeHash(Game::store().data);
    for (size_t i = 0; i < pack.levels.size(); ++i) {
        auto b = addLevelButton(static_cast<int>(i));
        // Hidden levels get no button and are never resumed.
        if (!b) continue;
        normalLevels.push_back(b);
        // The pack index is stored, not the place in normalLevels: a skipped level makes the two
        // differ.
        if (resume && i < pack.md5.size() && *resume == pack.md5[i]) resumeLevel = static_cast<int>(i);
    }
}

void Menu::makeEntries() {
    const int W = game().width(), H = game().height();
    std::string playText = "Play";
    // A stored hash that matches no button resumes nothing: play then starts at level 0, labelled
    // "Play again" if the hash is the game-over mark.
    if (resumeLevel >= 0) playText = "Resume";
    else if (record::resumeHash(Game::store().data) == record::GAME_OVER) playText = "Play again";
    const int start = resumeLevel >= 0 ? resumeLevel : 0;
    playButton = std::make_shared<Button>(0, 0, playText,
                                          [start] { Game::scenes().level(start, "normal"); });

    backButton2 = std::make_shared<Button>(0, 0, std::string("Back to menu"), [this] { back(); });
    backButton2->x = (W - backButton2->width) / 2.0;
    // The credits page spans H to 2H in world coordinates, so this is 14 pixels above its bottom
    // edge. addCredits() derives the room it keeps free from this value.
    backButton2->y = 2 * H - 14;
    add(backButton2);

    auto daily = std::make_shared<Button>(0, 0, std::string("Daily level"),
                                          [] { SharedLevels::openDaily(SharedLevels::today()); });
    auto levelSelect = std::make_shared<Button>(0, 0, std::string("Level Select"), [this] { gotoLevelSelect(); });
    auto credits = std::make_shared<Button>(0, 0, std::string("Credits"), [this] { gotoCredits(); });
    std::vector<MenuElement> entries{playButton, daily, levelSelect, credits};
    // The site's entry only where a site is set: with none it would lead nowhere.
    if (!Game::settings.siteUrl.empty())
        entries.push_back(
            Game::touchscreen ? makeURLButton("More games", siteLink("/games/" + Game::platform + "/?from=vessamire"))
                              : makeURLButton("Get mobile version", siteLink("/games/vessamire/mobile.php")));
    addElements(entries);
}

void Menu::makeSnapshot() {
    // The last picture of the previous scene, faded out; it pans with the page.
    auto copy = std::make_shared<Bitmap>(game().screen);
    // The copy must be taken while the screen still holds the previous scene's last picture,
    // before the menu draws over it. Layer -20 puts it in front of the icons at -17 and -18.
    snapshot_ = std::make_shared<Image>(copy);
    auto e = std::make_shared<Entity>(0, 0, snapshot_);
    e->setLayer(-20);
    add(e);
    auto snap = snapshot_;
    tweens.tween([snap](double a) { snap->alpha = a; }, 1, 0, 30, Ease::SineOut);
}

void Menu::makeIcons() {
    // The mute icons and the back icon, fixed to the screen.
    MuteIcons mute = makeMuteIcons(buttonPadding, -15, -15);
    muteButton = mute.button;
    muteOverlay = mute.overlay;
    if (!Game::touchscreen) {
        add(muteButton);
        add(muteOverlay);
    }
    backButton = std::make_shared<Button>(0, 0, Button::MENU, [this] { back(); }, "Back", false, true, buttonPadding);
    add(backButton);
    // The disabled state doubles as the mark of the main page: back() and the pad's Start test it
    // to tell whether there is a page to return from.
    backButton->setDisabled(true);
    backButton->visible = false;
    backButton->normalLayer = -17;
    backButton->hoverLayer = -18;
    backButton->setLayer(-17);
    // Beside the back icon even while it is hidden, so the mute icon never moves.
    muteButton->x = backButton->x + backButton->width;
    muteOverlay->x = muteButton->x;
    // On the narrowest screens the centred title would touch the mute icon: it moves
    // right just enough to keep two free columns between the icon and its letters.
    if (!Game::touchscreen) {
        // With the icon ending at 20 and the title at 17, the letters start at 19, which is less
        // than 22. The title moves to 20 and its letters to 22, leaving columns 20 and 21 free.
        const double iconEnd = muteButton->x + muteButton->image->x + muteButton->image->width();
        const double letters = title->x + 2;  // past the text's gutter
        if (letters < iconEnd + 2) title->x = iconEnd;
    }
}

std::function<void()> Menu::makeURLFunction(const std::string& url) {
    return [url] { Game::host().openUrl(url); };
}

std::shared_ptr<Button> Menu::makeURLButton(const std::string& text, const std::string& url) {
    auto b = std::make_shared<Button>(0, 0, text, makeURLFunction(url));
    b->disabledColor = palette::WHITE;
    return b;
}

// Centres the elements in a column below the title and shares the free height equally as gaps
// above, between and below them. With H 160, the title ending at 20, four entries 10 high and no
// reserve, the gap is (160 - 20 - 40) / 5 = 20 and the entries start at 40, 70, 100 and 130. The
// offsets shift the finished column to another page; reserve keeps room free at the bottom.
void Menu::addElements(const std::vector<MenuElement>& list, double xOffset, double yOffset, int reserve) {
    const int W = game().width(), H = game().height();
    int total = 0, count = 0;
    for (const auto& e : list) {
        if (e.skipped()) continue;
        total += e.isSpace() ? e.space : static_cast<int>(e.height());
        ++count;
    }
    const int top = static_cast<int>(title->y + title->height());
    const int gap = (H - top - total - reserve) / (count + 1);
    int y = top + gap;
    for (const auto& e : list) {
        if (e.skipped()) continue;
        // A space draws nothing but counts as an element, so it adds its own size and one more
        // gap.
        if (e.isSpace()) {
            y += gap + e.space;
            continue;
        }
        const double x = (W - e.width()) / 2.0 + xOffset;
        if (e.entity) {
            e.entity->x = x;
            e.entity->y = y + yOffset;
            add(e.entity);
        } else {
            e.graphic->x = x;
            e.graphic->y = y + yOffset;
            add(std::make_shared<Entity>(0, 0, e.graphic));
        }
        y += gap + static_cast<int>(e.height());
    }
}

void Menu::addFader(int layer) {
    const int W = game().width();
    const int h = title->height();
    auto band = std::make_shared<Canvas>(W, h);
    const double half = h / 2.0;
    for (int r = 0; r < h; ++r) {
        // The upper half is solid black and the lower half thins out row by row. For h = 20, rows
        // 0 to 10 have alpha 255, row 15 has 127 and row 19 has 25.
        const double t = r <= half ? 0 : (r - half) / half;
        const auto alpha = static_cast<uint32_t>(std::floor(255 * (1 - t)));
        band->bitmap().fillRect(0, r, W, 1, (alpha << 24) | palette::BLACK);
    }
    addFixed(band, 0, 0, layer);
}

void Menu::switchScreen(int dir) {
    Audio::play(Audio::ROTATE);
    // Game-wide and untracked: a later page change starts its own turn beside it.
    auto c = cog;
    // The engine's tweens outlast this scene, so the callbacks hold the cog itself and not the
    // menu. Resetting the angle to 0 at the end keeps it from growing with every page change.
    game().tweens.tween([c](double a) { c->angle = a; }, c->angle, c->angle - 180.0 * dir, 32, Ease::Linear,
                        [c] { c->angle = 0; });
}

// One pan runs at a time, and a new one cancels the old. target_ changes at the start, so
// targetPage() and pageStart() already answer for the destination while the camera moves.
void Menu::pan(std::function<void(double)> set, std::string target, std::function<void()> done) {
    if (tween) tween->cancel();
    target_ = std::move(target);
    tween = tweens.tween(std::move(set), 0, 1, 30, Ease::SineIn, std::move(done));
}

void Menu::gotoLevelSelect() {
    for (auto& b : normalLevels) add(b);
    // Both axes: a pan that took over from another must still land on the page.
    const double x0 = cameraX, x1 = game().width(), y0 = cameraY;
    pan([this, x0, x1, y0](double t) {
            cameraX = x0 + (x1 - x0) * t;
            cameraY = y0 * (1 - t);
        },
        "levelSelect", {});
    backButton->setDisabled(false);
    backButton->visible = true;
    switchScreen();
}

void Menu::gotoCredits() {
    const int W = game().width(), H = game().height();
    backButton2->x = (W - backButton2->width) / 2.0;
    backButton2->y = 2 * H - 14;
    const double x0 = cameraX, y0 = cameraY, y1 = H;
    pan([this, x0, y0, y1](double t) {
            cameraX = x0 * (1 - t);
            cameraY = y0 + (y1 - y0) * t;
        },
        "credits", [this] { creditMode = true; });
    // Enabling the back button marks the main page as left; creditMode waits for the pan to land,
    // so the roll does not advance during the slide.
    backButton->setDisabled(false);
    backButton->visible = true;
    switchScreen();
}

// On the main page this does nothing except in local runs. From the other pages it stops the
// credits at once and pans to the origin from wherever the camera is, even in the middle of
// another pan.
void Menu::back() {
    creditMode = false;
    if (backButton->disabled()) {
        if (!Logger::isLocal) return;
        // Developers may watch the intro again; the pan below still runs until the switch.
        Game::scenes().intro(false);
    }
    backButton->setDisabled(true);
    backButton->visible = false;
    const double x0 = cameraX, y0 = cameraY;
    pan([this, x0, y0](double t) {
            cameraX = x0 * (1 - t);
            cameraY = y0 * (1 - t);
        },
        "main",
        [this] {
            // The level buttons go only when the pan has landed, so they stay in view while their
            // page slides away.
            for (auto& b : normalLevels) remove(b.get());
        });
    switchScreen(-1);
}

void Menu::begin() {
    World::begin();
    // The handler captures this, so end() must take it out again when the scene is left.
    keyListener_.add([this](KeyEvent& e) { onKeyDown(e); });
}

void Menu::end() {
    keyListener_.remove();
    World::end();
}

void Menu::onKeyDown(KeyEvent& e) {
    if (!e.ctrl || e.code != 'V') return;
    // Not consumed: a browser answers with the paste that follows the key.
    std::weak_ptr<World> self = weak_from_this();
    // The answer may arrive after the scene has changed. The weak pointer does not keep the menu
    // alive, and the comparison with the current world comes before the cast.
    game().host().requestClipboardText([self](std::optional<std::string> text) {
        auto w = self.lock();
        Engine* now = Engine::instance();
        if (!w || !now || now->world() != w) return;  // the menu was left meanwhile
        static_cast<Menu*>(w.get())->pasted(text);
    });
}

void Menu::pasted(const std::optional<std::string>& text) {
    std::string why = "The clipboard holds no level code";
    if (text) {
        // A link to the page with its code in it works as well as the code.
        std::string code = SharedLevels::codeInAddress(*text).value_or(*text);
        std::optional<std::string> refused = SharedLevels::openCode(code);
        // On success the level scene has already been asked for, so there is no message to show.
        if (!refused) return;
        Game::log("level code: " + *refused);
        why = "That level code is damaged";
        // The test relies on the wording of the decoder's error text, which openCode() passes on
        // unchanged. Rewording that error would change which message the player sees.
        if (refused->find("version") != std::string::npos) why = "That level code is from a newer game";
    }
    // A new message replaces the one still showing, and its count of 180 updates starts afresh.
    if (codeMessage_) remove(codeMessage_.get());
    TextOptions o;
    o.size = 8;
    o.align = Align::Center;
    o.width = game().width();
    o.color = static_cast<int>(palette::PINK);
    auto t = std::make_shared<Text>(why, o);
    codeMessage_ = addFixed(t, 0, game().height() - t->height(), -16);
    codeMessageFrames_ = 180;
}

void Menu::update() {
    game().input.cursor = "auto";
    if (codeMessage_ && --codeMessageFrames_ <= 0) {
        remove(codeMessage_.get());
        codeMessage_.reset();
    }
    if (creditMode) advanceCredits();
    const Input& in = game().input;
    // The pad's B is Escape; its Start goes to the main page from the others.
    if (in.pressed(Key::Escape) || in.padPressed(PadButton::B) ||
        (in.padPressed(PadButton::Start) && !backButton->disabled())) {
        // The frame ends here, without the focus or the world's own update. Start is held back on
        // the main page because back() would open the intro there in local runs.
        back();
        return;
    }
    focus_.update(*this, targetPage(), pageStart());
    World::update();
}

Point Menu::targetPage() const {
    if (target_ == "levelSelect") return {static_cast<double>(game().width()), 0};
    if (target_ == "credits") return {0, static_cast<double>(game().height())};
    return {0, 0};
}

std::shared_ptr<Button> Menu::pageStart() const {
    if (target_ == "credits") return backButton2;
    if (target_ == "levelSelect") {
        // The level the play entry resumes, else the first.
        const std::string resume = std::to_string(resumeLevel + 1);
        // The search goes by the number shown, index plus one: resumeLevel 6 looks for "7".
        // Indexing the list directly could miss, since hidden levels have no entry in it.
        for (const auto& b : normalLevels)
            if (b->caption() == resume) return b;
        // Null when the pack is missing or has no visible level.
        return normalLevels.empty() ? nullptr : normalLevels.front();
    }
    return playButton;
}

void Menu::dump(nlohmann::json& out) const {
    // During a pan the page is reported as "moving", because target_ already names the destination
    // before the camera reaches it.
    const bool moving = tween && tween->active();
    out["menu"] = {
        {"page", moving ? std::string("moving") : target_},
        {"creditMode", creditMode},
        {"creditTimer", creditTimer},
        {"tweenRunning", moving},
        {"resumeLevel", resumeLevel},
        {"cogAngle", cog ? cog->angle : 0.0},
        {"snapshotAlpha", snapshot_ ? snapshot_->alpha : 0.0},
        {"buttonPadding", buttonPadding},
        {"titleHeight", title ? title->height() : 0},
    };
    out["focus"] = focus_.dump();
}

}  // namespace vessamire
