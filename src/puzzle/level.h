#pragma once
// The level scene: one level of a pack, its toolbar, story overlay, action
// queue with undo, redo and reset, heart beat, win, end game and closing card.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/graphics.h"
#include "engine/text.h"
#include "leveldata/pack.h"
#include "context/dumpable.h"
#include "progress/solve.h"
#include "puzzle/loadable_world.h"
#include "puzzle/puzzle_state.h"

namespace vessamire {

class Button;
class Cog;
class Heart;
struct CompletionPanel;

class Level : public LoadableWorld, public PuzzleState, public Dumpable {
public:
    // The pack records by mode name; the one key is "normal".
    static std::map<std::string, Pack>& levelPacks;
    // Reads the "normal" pack and its story (the embedded LEVELS and STORY, or the
    // developer's replacements in Game::settings). Throws std::runtime_error naming
    // the level record and offset when the pack is damaged.
    static void loadLevels();

    // Editor statics, shared by all level scenes (in GameState::current).
    static std::optional<Point>& lastHeart;
    static bool& hackBool;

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
    void actuallyUndo();
    void actuallyRedo();
    void forgetPast();
    void forgetFuture();
    void resetState();
    // The completion panel: the count against the best possible, the histogram,
    // the score and the buttons on; see level_completion.cpp.
    void addCompletionUI(int previousBest);
    // The score of solving this level in c clicks.
    int getScore(int c) const;
    // The histogram frame for a level hash (looked up in the click statistics) or a
    // histogram, sized to hold `text` above the graph; added to the scene and
    // returned, or none (nothing added) when there are no statistics.
    std::shared_ptr<Entity> addGraph(const std::string& hash, const Text& text);
    std::shared_ptr<Entity> addGraph(const nlohmann::json* stats, const Text& text);
    // Takes the panel down again (new pieces opened over a won board).
    void removeCompletionUI();
    // The score of this solve against the best before it, the total raised by any gain
    // and saved; the panel shows it, and a win called off before its panel still counts.
    struct ScoreCredit {
        std::string line;
        long long total = 0;
        long long increase = 0;
    };
    ScoreCredit creditScore(int previousBest);

    // The editor's placing and removing, at the snapped mouse position.
    void makeHeart(int orientation);
    void makeCog();
    void removeUnderMouse();
    // The mouse position in scene coordinates, each rounded to the nearest
    // multiple of 4 (halves up).
    Point snappedMouse() const;

    // Whether the level's pack has an entry at index i.
    bool hasLevel(int i) const;
    // The MD5 of the level's data, worked out once as the data is set.
    const std::string& hash() const { return hash_; }
    // The solution code of the clicks that count, oldest first, undone ones left out.
    std::string solutionCode() const;
    // This board's solve as it stands: its hash, clicks and code, and the record before it.
    Solve makeSolve() const;
    std::vector<std::shared_ptr<Cog>> cogs() const;
    std::vector<std::shared_ptr<Heart>> hearts() const;

    int id;
    std::string mode;
    std::optional<std::string> data;
    int minClicks = 0;
    int clicks = 0;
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

    std::vector<std::shared_ptr<Cog>> undoStack;
    std::vector<std::shared_ptr<Cog>> redoStack;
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
    int clearHighlightsAndCountTilted();
    void resetOrTakeAction();
    void handleKeys();
    void carryOut(const Action& a);
    void resetStep();
    void computeBeat();
    void regionHint();
    // The editing mode (level_editor.cpp).
    void toggleEditing();
    void editorFrame();
    void removeMeeting(Point centre, double side);
    void drawEditorGrid(Bitmap& target) const;
    void drawGuides(Bitmap& target) const;
    void win();
    void gather();
    void forgetWin();
    // Replaces every cog and heart by the pieces of level data.
    void replacePieces(const std::string& bytes);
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
