#include "puzzle/level.h"
#include "puzzle/shared_levels.h"

#include <algorithm>
#include <cmath>

#include "content/embedded.h"
#include "content/pictures.h"
#include "audio/audio.h"
#include "context/game.h"
#include "context/game_state.h"
#include "context/scenes.h"
#include "engine/engine.h"
#include "engine/host.h"
#include "engine/navigation.h"
#include "leveldata/board_rules.h"
#include "leveldata/level_data.h"
#include "leveldata/level_record.h"
#include "leveldata/story.h"
#include "progress/logger.h"
#include "puzzle/cog.h"
#include "puzzle/heart.h"
#include "widgets/button.h"
#include "widgets/context_menu.h"
#include "widgets/toolbar_icons.h"

namespace vessamire {

namespace {

constexpr int BOARD = kBoardPixels;

Engine& game() { return Game::engine(); }
int screenW() { return game().width(); }
int screenH() { return game().height(); }

// The closing couplet: its two lines from the text asset, one blank line apart.
std::string closingText() {
    // Empty lines are dropped and the rest joined by a blank line: "a", "", "b" becomes "a\n\nb".
    // Without the asset only the thanks line is left.
    std::string couplet;
    if (auto t = assets::find("CLOSING")) {
        for (const std::string& line : splitStoryLines(*t)) {
            if (line.empty()) continue;
            if (!couplet.empty()) couplet += "\n\n";
            couplet += line;
        }
    }
    return couplet + "\n\n\nThanks for playing!";
}

// The first and last rows of a text that carry ink, as it is drawn.
std::pair<int, int> inkRows(Text& t) {
    // Draws onto a fully transparent bitmap, so a non-zero top byte (alpha) marks ink. One inked
    // pixel settles a row. A text without ink gives {-1, -1}.
    Bitmap b(t.width(), t.height(), 0);
    t.render(b, {0, 0}, {0, 0});
    int first = -1, last = -1;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            if (b.get(x, y) >> 24) {
                if (first < 0) first = y;
                last = y;
                break;
            }
    return {first, last};
}

}  // namespace

const Pack* Level::pack() const {
    auto it = levelPacks.find(mode);
    return it == levelPacks.end() ? nullptr : &it->second;
}

bool Level::hasLevel(int i) const {
    // False for a negative index, one past the end or an unknown mode, so callers may ask about id
    // - 1 and id + 1 without checking first.
    const Pack* p = pack();
    return p && i >= 0 && static_cast<size_t>(i) < p->levels.size();
}

// Needs a shared_ptr that already owns the scene, so it can't be called from the constructor.
std::shared_ptr<Level> Level::self() { return std::static_pointer_cast<Level>(shared_from_this()); }

std::shared_ptr<Entity> Level::addGraphic(std::shared_ptr<Graphic> g, double x, double y, int layer, bool fixed) {
    // Scroll 0 pins the graphic to the screen; otherwise it moves with the camera, and so with the
    // board. This must come before g is moved from.
    if (fixed) g->setScroll(0);
    auto e = std::make_shared<Entity>(x, y, std::move(g));
    e->setLayer(layer);
    add(e);
    return e;
}

Level::Level(int id_, std::string mode_) : id(id_), mode(std::move(mode_)) {
    Logger::startLevel(id, mode);
    const int margin = toolbarIconMargin(screenW(), Game::touchscreen);
    makeToolbar(margin);
    makeSkipButton(margin);
    makeLabelAndCounter();
    // The tutorials belong to the pack's first levels.
    if (mode == "normal") makeHints();
    makeStory();
    makeFadeIn();
    updateLists();
    applyFlags();
    if (endGameHack) makeEndGame();
    if (hasLevel(id)) {
        loadPieces();
        return;
    }
    // Past the last level: the closing card, shown without a fade.
    makeClosingCard();
}

void Level::makeToolbar(int p) {
    redoButton = std::make_shared<Button>(0, 0, Button::REDO, [this] { redo(); }, "Redo", true, true, p);
    undoButton = std::make_shared<Button>(0, 0, Button::UNDO, [this] { undo(); }, "Undo", true, true, p);
    resetButton = std::make_shared<Button>(0, 0, Button::RESET, [this] { reset(); }, "Reset", false, true, p);
    MuteIcons mute = makeMuteIcons(p, -20, -21);
    muteButton = mute.button;
    muteOverlay = mute.overlay;
    menuButton = std::make_shared<Button>(0, 0, Button::MENU, [this] { gotoMenu(); }, "Menu", false, true, p);
    history.undoButton = undoButton.get();
    history.redoButton = redoButton.get();

    add(redoButton);
    add(undoButton);
    add(resetButton);
    if (!Game::touchscreen) {
        add(muteButton);
        add(muteOverlay);
    }
    add(menuButton);

    // Left to right along the top edge; the mute icon takes no room where it is not shown.
    menuButton->x = 0;
    muteButton->x = Game::touchscreen ? menuButton->x : menuButton->x + menuButton->width;
    resetButton->x = muteButton->x + muteButton->width;
    undoButton->x = resetButton->x + resetButton->width;
    redoButton->x = undoButton->x + undoButton->width;
    muteOverlay->x = muteButton->x;
    for (auto* b : {redoButton.get(), undoButton.get(), resetButton.get(), muteButton.get(), muteOverlay.get(),
                    menuButton.get()})
        b->y = 0;

    menuButton->normalLayer = -20;
    menuButton->hoverLayer = -21;
    menuButton->setLayer(-20);
}

void Level::makeSkipButton(int p) {
    // The pack's last level has nowhere to skip to.
    if (!hasLevel(id + 1)) return;
    const int W = screenW(), H = screenH();
    skipButton = std::make_shared<Button>(W - 8 - p, H - 10, Button::SKIP, [this] { skipPrompt(); }, "Skip level",
                                          false, true, p);
    // The icon flush with the right edge, so its own blank border (not its ink) is the last column.
    skipButton->x = W - skipButton->image->width() - p;
    // Enabled once the story is dismissed.
    skipButton->setDisabled(true);
    add(skipButton);
}

void Level::makeLabelAndCounter() {
    const int W = screenW(), H = screenH();
    // Right-aligned by its measured width.
    // A level from outside the pack is named by where it came from.
    std::string name = "Level " + std::to_string(id + 1);
    if (mode == SharedLevels::DAILY) name = "Daily " + SharedLevels::dailyDate().substr(5);
    else if (mode == SharedLevels::CODE) name = "Shared level";
    auto label = std::make_shared<Text>(name);
    addGraphic(label, W + 1 - label->width(), 0, -15, true);
    clickCounter = std::make_shared<Text>(Game::clicks_string + ": 0");
    addGraphic(clickCounter, 0, H - 11, 0, true);
}

void Level::applyFlags() {
    // A level beyond the end of the special list counts as having no flags, and the members keep
    // their defaults. With both mirror bits set, a cog also turns its linked partner, besides the
    // mirrored ones.
    const Pack* pk = pack();
    int special = 0;
    if (pk && id >= 0 && static_cast<size_t>(id) < pk->special.size()) special = pk->special[id];
    if (special == 0) return;
    mirrorX = special & kMirrorX;
    mirrorY = special & kMirrorY;
    stopSpinHack = special & kStopSpinHack;
    halfSlowHack = special & kHalfSlowHack;
    endGameHack = special & kEndGameHack;
}

void Level::makeEndGame() {
    // The end game keeps only its story, the fade and the dark overlay; the
    // buttons it drops may still be set without visible effect.
    removeAll();
    updateLists();
    if (storyText) add(storyText);
    if (fadeIn_) add(fadeIn_);
    black = std::make_shared<RectGraphic>(screenW(), screenH(), palette::BLACK, 0);
    blackEntity_ = addGraphic(black, 0, 0, -20, true);
    updateLists();
}

void Level::loadPieces() {
    // Call only when hasLevel(id) holds: neither the pack pointer nor the index is checked here.
    const Pack* pk = pack();
    setWorldData(pk->levels[id]);
    // The pack's own pieces: this is no edit, and its best possible holds.
    hasEdited = false;
    // The list may be shorter than the pack; a level without an entry gets 0, and the counter then
    // shows "/0".
    minClicks = id < static_cast<int>(pk->minClicksArray.size()) ? pk->minClicksArray[id] : 0;
}

void Level::makeHints() {
    TextOptions box;
    box.size = 8;
    box.align = Align::Center;
    box.width = BOARD;
    switch (id) {
        case 0: {
            box.leading = 3;
            std::string verb = Game::touchscreen ? "Tap" : "Click";
            addGraphic(std::make_shared<Text>(verb + " cogs to\nrotate hearts", box), 0, 64, 0, false);
            break;
        }
        case 1: addGraphic(std::make_shared<Text>("Make all upright", box), 0, 74, 0, false); break;
        case 3:
        case 4: {
            auto bmp = assets::pictureBitmap(id == 3 ? "R_RESETS_TEXT" : "UNDO_HINT_TEXT");
            std::shared_ptr<Text> orKeys;
            double lift = 0;
            if (id == 4 && !Game::touchscreen) {
                TextOptions o;
                o.size = 8;
                o.markup = true;
                orKeys = std::make_shared<Text>("(or <pink>Ctrl+Z</pink>)", o);
                // On the shortest screens its letters would run into the click counter's:
                // both lines move up just enough to leave a free row between them.
                const double boardTop = std::floor((screenH() - BOARD) / 2.0);
                const double lastRow = boardTop + 82 + inkRows(*orKeys).second;
                const double counterRow = screenH() - 11 + inkRows(*clickCounter).first;
                lift = std::max(0.0, lastRow - (counterRow - 2));
            }
            addGraphic(std::make_shared<Image>(bmp), 48 - bmp->width() / 2.0, 74 - lift, 0, false);
            if (orKeys) addGraphic(orKeys, 48 - orKeys->width() / 2.0, 82 - lift, 0, false);
            break;
        }
        default: break;
    }
}

void Level::makeStory() {
    const Pack* pk = pack();
    if (!pk || !pk->story || id < 0 || static_cast<size_t>(id) >= pk->story->size()) return;
    const std::string& line = (*pk->story)[id];
    if (line.empty()) return;
    const int W = screenW(), H = screenH();
    const int width = std::max(static_cast<int>(0.75 * W), 120);
    TextOptions o;
    o.width = width;
    o.align = Align::Center;
    o.wordWrap = true;
    o.leading = 3;
    Text text(storyDisplayText(line), o);
    // Laid out and drawn once; afterwards only the picture is shown and faded.
    auto canvas = std::make_shared<Canvas>(W, H, 0xFF000000u | palette::PINK);
    text.render(canvas->bitmap(), {std::floor((W - width) / 2.0) + 1, std::floor((H - text.height()) / 2.0)}, {0, 0});
    storyText = addGraphic(canvas, 0, 0, -9, true);
}

void Level::makeFadeIn() {
    // While the constructor runs, the screen still holds the previous scene's picture. It is
    // copied, since the screen will be drawn over during the fade.
    const Bitmap& last = game().screen;
    auto canvas = std::make_shared<Canvas>(last.width(), last.height());
    canvas->bitmap() = last;
    fadeIn_ = addGraphic(canvas, 0, 0, -10, true);
    // The tween shares ownership of the canvas, so it can run on after the entity has been taken
    // out of the scene.
    tweens.tween([canvas](double a) { canvas->alpha = a; }, 1, 0, 30, Ease::SineOut);
}

void Level::makeClosingCard() {
    const int W = screenW(), H = screenH();
    removeAll();
    updateLists();
    fadeIn_.reset();
    storyText.reset();
    addGraphic(std::make_shared<RectGraphic>(W, H, palette::PINK), 0, 0, 0, true);
    TextOptions o;
    o.width = W;
    o.wordWrap = true;
    o.align = Align::Center;
    o.leading = 3;
    auto t = std::make_shared<Text>(closingText(), o);
    addGraphic(t, 0, std::floor((H - t->height()) / 2.0), 0, true);
    updateLists();
}

void Level::begin() {
    LoadableWorld::begin();
    // The pack's place to resume; a level from outside the pack leaves it alone.
    const bool shared = mode == SharedLevels::DAILY || mode == SharedLevels::CODE;
    if (!shared) record::setResumeHash(Game::store().data, data ? hash_ : std::string(record::GAME_OVER));
}

void Level::end() {
    LoadableWorld::end();
    proof.cancel();
    // The stacks and the queue hold cogs; let them go with the scene.
    actions.clear();
    history.undoStack.clear();
    history.redoStack.clear();
}

std::vector<std::shared_ptr<Cog>> Level::cogs() const { return board.cogs(); }

std::vector<std::shared_ptr<Heart>> Level::hearts() const { return board.hearts(); }

void Level::update() {
    centreBoard();
    if (!hasLevel(id)) {
        // The closing card: any input goes to the menu.
        if (Game::anyInput()) Game::scenes().menu();
        return;
    }
    if (pausedForFocus()) return;
    if (game().input.pressed(Key::Escape) || game().input.padPressed(PadButton::Start)) {
        gotoMenu();
        return;
    }
    colourToolbar();
    if (storyText) {
        updateStory();
        return;
    }
    if (skipButton && !gameOver) skipButton->setDisabled(false);
    // Developers edit the board in place; nothing else of the level runs meanwhile.
    if (game().input.pressed('E') && Logger::isLocal) toggleEditing();
    if (editing) {
        editor.frame();
        proveEdits();
        return;
    }
    // The panel's focus takes its keys; any other key moves on (later requests this frame may win).
    if (gameOver && clickThrough && !(panel && panel->update(*this)) && game().input.anyKeyPressed())
        Game::scenes().level(id + 1, mode);

    const int tilted = board.clearHighlightsAndCountTilted();
    if (!hasEdited && !gameOver && tilted == 0) win();
    resetOrTakeAction();
    computeBeat();
    handleKeys();

    // Under the panel only the entities go on.
    if (gameOver && clickThrough) {
        World::update();
        return;
    }
    ++time;
    steerCursor();
    World::update();
    // A code level's best is known once its proof is in; until then the count stands alone.
    const bool bestKnown = mode != SharedLevels::CODE || followCodeProof();
    clickCounter->setText(Game::clicks_string + ": " + std::to_string(history.clicks) +
                          (bestKnown ? "/" + std::to_string(minClicks) : std::string()));
    regionHint();
}

void Level::centreBoard() {
    // On a screen 200 wide with a board of 96 the camera is at -52, so board x 0 is drawn at
    // column 52. The floor keeps odd differences on whole pixels.
    cameraX = -std::floor((screenW() - BOARD) / 2.0);
    cameraY = -std::floor((screenH() - BOARD) / 2.0);
    // Buttons and cogs under the pointer set it again as they update.
    game().input.cursor = "auto";
}

bool Level::pausedForFocus() {
    // Frozen without focus, and the first frame back too.
    Host& host = Game::host();
    if (!host.hasFocus() && (Game::touchscreen || !host.isFullScreen())) {
        wasUnfocused = true;
        return true;
    }
    if (wasUnfocused) {
        wasUnfocused = false;
        return true;
    }
    return false;
}

void Level::colourToolbar() {
    // Dark hover colours over pink: the story, or the panel over the gathered hearts.
    const uint32_t tool = (storyText || (gameOver && clickThrough)) ? palette::BLACK : palette::PINK;
    menuButton->hoverColor = tool;
    muteButton->hoverColor = tool;
    muteOverlay->normalColor = tool;
}

void Level::updateStory() {
    // Only the menu and mute buttons answer until the story is dismissed.
    for (auto* b : {menuButton.get(), muteButton.get(), muteOverlay.get()})
        if (b->world() == this) b->update();
    // A click on a toolbar button leaves the story up; a key or a game controller's
    // button dismisses it wherever the pointer rests (a pointer that never came into
    // the window stands on the menu button).
    const Input& in = game().input;
    const bool byPad = in.anyPadPressed();
    const bool dismiss = in.cursor != "button" ? Game::anyInput() || byPad : in.anyKeyPressed() || byPad;
    if (dismiss) {
        auto canvas = std::static_pointer_cast<Canvas>(storyText->graphic);
        game().tweens.tween([canvas](double a) { canvas->alpha = a; }, canvas->alpha, 0, 30, Ease::SineOut);
        storyText.reset();
    }
}

void Level::resetOrTakeAction() {
    // One action a frame, and none while a cog turns.
    if (!gameOver && reseting) {
        history.resetStep(reseting, board);
    } else if (!actions.empty() && !gameOver && !Cog::rotating) {
        Action a = actions.front();
        actions.pop_front();
        carryOut(a);
    }
}

void Level::handleKeys() {
    const Input& in = game().input;
    // The pad's Y is R; its B and X undo and redo, as Ctrl+Z and Ctrl+Y do.
    if (in.pressed('R') || in.padPressed(PadButton::Y)) {
        if (gameOver) Game::scenes().level(id, mode);
        else reset();
    }
    if (!gameOver) {
        if (in.padPressed(PadButton::B)) undo();
        if (in.padPressed(PadButton::X)) redo();
    }
    // Developers jump between levels.
    if (Logger::isLocal) {
        if (in.pressed(Key::Left) && hasLevel(id - 1)) Game::scenes().level(id - 1, mode);
        if (in.pressed(Key::Right) && hasLevel(id + 1)) Game::scenes().level(id + 1, mode);
    }
}

void Level::steerCursor() {
    cursorCog = nullptr;
    if (gameOver) {
        keyCursor.hide();
    } else {
        // The right-click menu takes what is meant for it; the cursor waits.
        const auto& menu = GameState::current.muteMenu.menu;
        if (!menu || !menu->isOpen()) {
            // On a developer's run the arrows Left and Right jump between levels; A and D move the cursor there.
            const unsigned across = Logger::isLocal ? kNavLetters | kNavPad : kNavAll;
            if (auto c = keyCursor.frame(game().input, across)) actions.push_back(Action::click(c));
        }
        cursorCog = keyCursor.shown();
    }
    pointerLightsToolbar(cursorCog == nullptr);
}

// While the cursor shows, the pointer resting on the toolbar (at the window's corner before it
// ever moved) lights no button, as on the menus while their focus shows.
void Level::pointerLightsToolbar(bool on) {
    for (const auto& b : {menuButton, muteButton, muteOverlay, resetButton, undoButton, redoButton, skipButton})
        if (b) b->pointerHover = on;
}

void Level::carryOut(const Action& a) {
    switch (a.kind) {
        case Action::Kind::Click: {
            if (!a.cog) return;
            history.click(a.cog);
            if (endGameHack) {
                actions.clear();
                if (a.cog->x < 50) darken();
            }
            break;
        }
        case Action::Kind::Undo: history.undo(); break;
        case Action::Kind::Redo: history.redo(); break;
    }
}

void Level::undo() {
    if (endGameHack) return;
    // Queued rather than done here, so it keeps its place behind earlier clicks and waits for the
    // running turn.
    actions.push_back(Action::undo());
}

void Level::redo() {
    if (endGameHack) return;
    actions.push_back(Action::redo());
}

void Level::resetState() {
    history.clear();
    actions.clear();
}

void Level::reset() {
    if (endGameHack) return;
    // Only raises the flag; resetStep() does the work over the following frames, ahead of anything
    // queued.
    reseting = true;
    Logger::restartLevel(id, mode);
}

void Level::computeBeat() {
    const double s = gameOver ? 25 : 50;
    // Upright hearts beat for 10 frames in the middle of each period: with s = 50, at times 25 to
    // 34, 75 to 84 and so on. Before time 25 the remainder is negative and they rest.
    const double r0 = std::trunc(std::fmod(time - s / 2, s));
    beating[0] = r0 >= 0 && r0 < 10;
    // The tilted orientations take turns over three periods. With s = 50, r runs from 50 to 199,
    // so orientation 1 beats at times 0 to 9, 2 at 50 to 59 and 3 at 100 to 109, repeating every
    // 150.
    const double r = std::fmod(static_cast<double>(time), 3 * s) + s;
    for (int i = 1; i < 4; ++i) beating[i] = i * s <= r && r < i * s + 10;
}

void Level::regionHint() {
    if (id != 32 || minClicks != 29) return;
    auto regionOf = [](const Cog& c) { return c.x < 32 ? 10 : c.y < 60 ? 11 : 8; };
    const double mx = mouseX(), my = mouseY();
    // The cog the keys' cursor lights, as the one under the pointer.
    const Cog* lit = keyCursor.shown();
    for (auto& c : cogs()) {
        if (lit ? c.get() != lit : !c->containsPoint(mx, my)) continue;
        const int region = regionOf(*c);
        int n = 0;
        for (auto& u : history.undoStack)
            if (regionOf(*u) == region) ++n;
        clickCounter->setText(clickCounter->text() + " (" + std::to_string(n) + "/" + std::to_string(region) + ")");
        return;
    }
}

void Level::darken() {
    auto rect = black;
    if (!rect) return;
    auto level = self();
    const double to = std::clamp(rect->alpha + 0.21, 0.0, 1.0);
    game().tweens.tween([rect](double a) { rect->alpha = a; }, rect->alpha, to, 16, Ease::Linear, [rect, level] {
        if (rect->alpha < 0.99 || level->gameOver) return;
        level->gameOver = true;
        game().tweens.alarm(120, [] { Game::scenes().intro(true); });
    });
}

void Level::gotoMenu() { Game::scenes().menu(); }

void Level::skip() { Game::scenes().level(id + 1, mode); }

void Level::skipPrompt() { skip(); }

void Level::toggleEditing() {
    editing = !editing;
    if (editing && gameOver && !endGameHack) {
        // A solved board is edited to be played again: the win is called off, and the
        // board comes back as it was solved, before the gathering took its hearts.
        const std::string solved = solvedBoard_;
        forgetWin();
        board.replace(solved);
    }
    // The pieces stand still while editing; a hover frozen with them would stay lit.
    // The arrows and Space are the editor's there: the cursor is off.
    if (editing) {
        board.clearHighlightsAndCountTilted();
        keyCursor.hide();
        cursorCog = nullptr;
        pointerLightsToolbar(true);
    }
    // Either way the board is no longer the pack's: never completed, no best to beat.
    if (!editing) proof.cancel();
    hasEdited = true;
    minClicks = 0;
    resetState();
}

void Level::render(Bitmap& target) {
    if (!editing) {
        if (!drawCoveredScreen(target)) World::render(target);
        return;
    }
    editor.drawGrid(target);
    World::render(target);
    if (Game::engine().input.check(Key::Shift)) editor.drawGuides(target);
}

}  // namespace vessamire
