// What the test dump shows of a level scene.
#include "widgets/button.h"
#include "puzzle/cog.h"
#include "puzzle/completion_panel.h"
#include "puzzle/heart.h"
#include "puzzle/level.h"

namespace vessamire {

namespace {
// Pairs of x and y in the stack's own order. Starting from array() makes an empty stack come out
// as [] and not null.
nlohmann::json positions(const std::vector<std::shared_ptr<Cog>>& stack) {
    nlohmann::json out = nlohmann::json::array();
    for (auto& c : stack) out.push_back({c->x, c->y});
    return out;
}
}  // namespace

// Fills the caller's json under separate top-level keys. A missing panel, black overlay or
// rotating cog is written as null, and a missing counter as an empty text, so those keys are there
// in every dump; "proof" alone is left out when there is none.
void Level::dump(nlohmann::json& out) const {
    out["level"] = {
        {"id", id},
        {"mode", mode},
        {"clicks", history.clicks},
        {"minClicks", minClicks},
        {"time", time},
        {"gameOver", gameOver},
        {"clickThrough", clickThrough},
        {"hasEdited", hasEdited},
        {"editing", editing},
        {"reseting", reseting},
        {"storyUp", storyText != nullptr},
        {"mirrorX", mirrorX},
        {"mirrorY", mirrorY},
        {"stopSpinHack", stopSpinHack},
        {"halfSlowHack", halfSlowHack},
        {"endGameHack", endGameHack},
        {"undo", positions(history.undoStack)},
        {"redo", positions(history.redoStack)},
        {"queue", actions.size()},
        {"beating", beating},
        {"counter", clickCounter ? clickCounter->text() : std::string()},
        {"blackAlpha", black ? nlohmann::json(black->alpha) : nlohmann::json()},
    };
    // The keys' and the pad's cursor (the pointer's shape is the top-level "cursor"): the
    // cog it stands on or last stood on, and whether it shows.
    const auto cursorAt = keyCursor.cog();
    // The two parts can differ: after the pointer hides the cursor, shown is false while cog still
    // gives the place it will come back to.
    out["level"]["cursor"] = {{"shown", keyCursor.shown() != nullptr},
                              {"cog", cursorAt ? nlohmann::json({cursorAt->x, cursorAt->y}) : nlohmann::json()}};
    auto point = [](std::optional<Point> p) { return p ? nlohmann::json({p->x, p->y}) : nlohmann::json(); };
    // lastHeart and hackBool are shared by all level scenes, so they may hold what another scene's
    // stroke left.
    out["editor"] = {
        {"editing", editing},
        {"snapped", point(editor.snappedMouse())},
        {"lastHeart", point(LevelEditor::lastHeart)},
        {"hackBool", LevelEditor::hackBool},
    };
    // The best count's proof, where the level has one (the editor's, a code level's).
    if (nlohmann::json p = proofDump(); !p.is_null()) out["proof"] = p;
    nlohmann::json cs = nlohmann::json::array();
    for (auto& c : cogs())
        cs.push_back({{"x", c->x}, {"y", c->y}, {"over", c->over}, {"angle", c->sprite->angle}});
    out["cogs"] = cs;
    // x, y and rot are the live values, not those of atRest(), so a heart in mid-turn can read
    // differently here than in getWorldData().
    nlohmann::json hs = nlohmann::json::array();
    for (auto& h : hearts())
        hs.push_back({{"x", h->x},
                      {"y", h->y},
                      {"rot", h->rot},
                      {"highlight", h->highlight},
                      {"tint", h->drawnTint()},
                      {"layer", h->layer()},
                      {"scale", h->sprite->scale}});
    out["hearts"] = hs;
    out["panel"] = panel ? panel->dump() : nlohmann::json();
    // Cog::rotating belongs to the class and not to this level, so it is read apart from the cogs
    // listed above.
    out["rotating"] = Cog::rotating ? nlohmann::json({Cog::rotating->x, Cog::rotating->y}) : nlohmann::json();
}

}  // namespace vessamire
