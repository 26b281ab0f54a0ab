#pragma once
// The level scene: one level of a pack, its toolbar, story overlay, heart beat,
// win, end game and closing card. Its board (level_board.h) and its clicks with undo,
// redo and reset (history.h) are parts of their own; it takes one action a
// frame from the queue the cogs fill and hands it to the history.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/graphics.h"
#include "engine/text.h"
#include "leveldata/pack.h"
#include "context/board_proof.h"
#include "context/dumpable.h"
#include "progress/solve.h"
#include "puzzle/completion_panel.h"
#include "puzzle/level_board.h"
#include "puzzle/history.h"
#include "puzzle/level_cursor.h"
#include "puzzle/level_editor.h"
#include "puzzle/loadable_world.h"
#include "puzzle/puzzle_state.h"

namespace vessamire {

class Button;
class Cog;
class Heart;

class Level : public LoadableWorld, public PuzzleState, public Dumpable {
public:
    // The pack records by mode name; the one key is "normal".
    static std::map<std::string, Pack>& levelPacks;
    // Reads the "normal" pack and its story (the embedded LEVELS and STORY, or the
    // developer's replacements in Game::settings). Throws std::runtime_error naming
    // the level record and offset when the pack is damaged.
    static void loadLevels();

    Level(int id, std::string mode);

    std::string kind() const override { return "Level"; }
    void begin() override;
    void end() override;
    void update() override;
    void render(Bitmap& target) override;
    void dump(nlohmann::json& out) const override;

    std::string getWorldData() override;
    void setWorldData(const std::string& bytes) override;
    void undo() override;
    void redo() override;

    void gotoMenu();
    void skip();
    void skipPrompt();
    void reset();
    // No clicks, no queue: play starts afresh on this board.
    void resetState();
    // The completion panel (completion_panel.h) for this level's solve, and down again.
    void addCompletionUI(int previousBest);
    void removeCompletionUI();
    // The score of solving this level in c clicks.
    int getScore(int c) const;

    // Whether the level's pack has an entry at index i.
    bool hasLevel(int i) const;
    // The MD5 of the level's data, worked out once as the data is set.
    const std::string& hash() const { return hash_; }
    // This board's solve as it stands: its hash, clicks and code, and the record before it.
    Solve makeSolve() const;
    std::vector<std::shared_ptr<Cog>> cogs() const;
    std::vector<std::shared_ptr<Heart>> hearts() const;

    int id;
    std::string mode;
    std::optional<std::string> data;
    int minClicks = 0;
    int time = 0;
    bool clickThrough = false;
    bool hasEdited = false;
    bool editing = false;
    bool wasUnfocused = false;

    std::shared_ptr<Entity> storyText;
    std::shared_ptr<Text> clickCounter;
    std::shared_ptr<Button> menuButton, muteButton, muteOverlay, resetButton, undoButton, redoButton;
    std::shared_ptr<Button> skipButton;
    std::shared_ptr<RectGraphic> black;

    LevelBoard board{*this};
    History history;
    LevelEditor editor{*this, board};
    // The editor's proof of the board as it stands (level_proof.cpp).
    BoardProof proof;
    // The keyboard's and the pad's cursor on the cogs.
    LevelCursor keyCursor{*this, board};
    // Built 199 frames after the win.
    std::shared_ptr<CompletionPanel> panel;
    // The level's record was completed before this win.
    bool solvedBefore = false;

private:
    static void loadLevels2(const std::string& mode, std::string_view pack, std::optional<std::string_view> story);

    const Pack* pack() const;
    std::shared_ptr<Entity> addGraphic(std::shared_ptr<Graphic> g, double x, double y, int layer, bool fixed);
    void makeToolbar(int pad);
    void makeSkipButton(int pad);
    void makeLabelAndCounter();
    void makeHints();
    void makeStory();
    void makeFadeIn();
    void applyFlags();
    void makeEndGame();
    void loadPieces();
    void makeClosingCard();
    // The frame's steps, in the order update() runs them.
    void centreBoard();
    bool pausedForFocus();
    void colourToolbar();
    void updateStory();
    void resetOrTakeAction();
    void handleKeys();
    // The cursor moved, shown or hidden, and its click queued, before the pieces update.
    void steerCursor();
    void pointerLightsToolbar(bool on);
    void carryOut(const Action& a);
    void computeBeat();
    void regionHint();
    // Into the editor and out (the editor itself is level_editor.h).
    void toggleEditing();
    // The board's proof while editing, and its count in the counter's place (level_proof.cpp).
    void proveEdits();
    // The flag word of the board as it plays.
    int32_t flagWord() const;
    // A code level takes its best count once its proof is in; whether one is.
    bool followCodeProof();
    nlohmann::json proofDump() const;
    void win();
    // What the panel tells of this level's solve, against the best before it.
    CompletionPanel::Facts panelFacts(int previousBest) const;
    void gather();
    void forgetWin();
    void darken();
    std::shared_ptr<Level> self();
    // Once the gathered hearts of a solved level hide the screen: a fill and
    // what stands in front of them. False (nothing drawn) otherwise.
    bool drawCoveredScreen(Bitmap& target);
    Heart* frontHeart() const;
    bool heartCoversScreen(Heart& h, const Bitmap& target);

    // Where the front heart was drawn, and whether it then hid the screen.
    struct CoverPose {
        const Heart* heart = nullptr;
        DrawParams params;
        const Bitmap* source = nullptr;
        IRect clip;
        int width = 0, height = 0;
        bool operator==(const CoverPose&) const = default;
    };
    CoverPose coverPose_;
    bool coverTested_ = false, covered_ = false;
    Pixel coverColour_ = 0;
    Bitmap coverScratch_;

    std::shared_ptr<Entity> fadeIn_;
    std::shared_ptr<Entity> blackEntity_;
    // The win's pending alarms, so that a board loaded over a won one can call them off.
    std::vector<std::weak_ptr<Tween>> winAlarms_;
    // The best before the win, for its score; and the board as it was solved, at rest,
    // before the gathering (or a stopSpinHack's cogs) took its hearts.
    int winPreviousBest_ = 0;
    std::string solvedBoard_;
    std::string hash_;
};

}  // namespace vessamire
