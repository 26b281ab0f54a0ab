#include "puzzle/completion_panel.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "context/game.h"
#include "context/scenes.h"
#include "engine/engine.h"
#include "engine/navigation.h"
#include "engine/world.h"
#include "leveldata/level_record.h"
#include "progress/logger.h"
#include "progress/saved_data.h"
#include "progress/scores.h"
#include "progress/sponsor.h"
#include "puzzle/shared_levels.h"
#include "widgets/button.h"
#include "widgets/graph.h"
#include "widgets/number_string.h"

namespace vessamire {

namespace {

constexpr int FRAME_WIDTH = 90;
// The buttons stand this far left and right of the middle, this far apart.
constexpr int BUTTON_OFFSET = 30;
constexpr int BUTTON_GAP = 2;
constexpr int PANEL_LAYER = -15;
// The level's label along the top is this tall, descenders included; the frame stays below it.
constexpr int LABEL_HEIGHT = 11;
// The graph's bars are this tall, or at least this when the frame is short of room.
constexpr int GRAPH_BARS = 16;
constexpr int GRAPH_BARS_MIN = 8;

Engine& game() { return Game::engine(); }

// A text fixed to the screen across its whole width, as the panel's texts are.
std::shared_ptr<Text> panelText(const std::string& s, uint32_t colour, bool markup) {
    TextOptions o;
    o.size = 8;
    o.width = game().width() - 1;
    o.align = Align::Center;
    o.leading = 2;
    o.color = static_cast<int>(colour);
    o.markup = markup;
    auto t = std::make_shared<Text>(s, o);
    t->setScroll(0);
    return t;
}

std::shared_ptr<Button> panelButton(const std::string& caption, std::function<void()> action) {
    auto b = std::make_shared<Button>(0, 0, caption, std::move(action), "", false, true, 0);
    b->normalColor = palette::WHITE;
    b->hoverColor = palette::BLACK;
    b->normalLayer = PANEL_LAYER;
    b->hoverLayer = PANEL_LAYER;
    b->setLayer(PANEL_LAYER);
    return b;
}

std::string pink(const std::string& s) { return "<pink>" + s + "</pink>"; }

int frameHeight(const Entity& frame) { return static_cast<const Canvas&>(*frame.graphic).bitmap().height(); }

}  // namespace

int CompletionPanel::scoreFor(int c, int minClicks) {
    long long s = 10 - (static_cast<long long>(c) - minClicks);
    if (s < 0) s = 0;
    if (s >= 10) s += 5;
    s += 10;
    return static_cast<int>(std::min<long long>(s, INT32_MAX));
}

std::shared_ptr<Entity> CompletionPanel::addGraph(World& scene, const nlohmann::json* stats, int clicks,
                                                  const Text& text, int maxHeight) {
    GraphOptions o;
    o.highlight = clicks;
    o.minX = 30;
    o.maxX = 50;
    o.height = GRAPH_BARS;
    o.extraWidth = 1;
    o.canShift = true;
    auto graph = Graph::makeGraph(stats, o);
    if (!graph) return nullptr;
    // A text of three lines on the smallest screen: the bars give up what the frame cannot have.
    if (const int over = graph->height() + text.height() - maxHeight; over > 0) {
        o.height = std::max(GRAPH_BARS_MIN, GRAPH_BARS - over);
        graph = Graph::makeGraph(stats, o);
    }

    // A grey border round a black ground, the graph at the bottom, room for the text above it.
    const int h = graph->height() + text.height();
    auto canvas = std::make_shared<Canvas>(FRAME_WIDTH, h, 0xFF000000u | palette::GREY);
    Bitmap& bmp = canvas->bitmap();
    bmp.fillRect(1, 1, FRAME_WIDTH - 2, h - 2, 0xFF000000u | palette::BLACK);
    bmp.copyPixels(*graph, {0, 0, graph->width(), graph->height()}, (FRAME_WIDTH - graph->width()) / 2,
                   h - 1 - graph->height());
    canvas->setScroll(0);
    auto frame = std::make_shared<Entity>((game().width() - FRAME_WIDTH) / 2.0, 0, canvas);
    frame->setLayer(PANEL_LAYER);
    scene.add(frame);
    return frame;
}

CompletionPanel::ScoreCredit CompletionPanel::creditScore(const Facts& f) {
    // The score against the best one so far; the total rises by any gain.
    const int clicks = f.solve.clicks, best = f.solve.previousBest;
    const int score = scoreFor(clicks, f.minClicks);
    // A stored best of 0 counts as none, but a level solved before in no clicks at all
    // (one with nothing to turn) was scored then: crediting it again would add up forever.
    const bool zeroBefore = best == 0 && clicks == 0 && f.solve.solvedBefore;
    const int prevBestScore = best != 0 || zeroBefore ? scoreFor(best, f.minClicks) : 0;
    ScoreCredit c;
    Store& store = Game::store();
    c.total = saved::readInt(store.data, saved::TOTAL_SCORE);
    c.line = "Score: " + std::to_string(score);
    if (prevBestScore > score) {
        c.line += " (-" + std::to_string(prevBestScore - score) + ")";
    } else if (prevBestScore > 0 && prevBestScore < score) {
        c.line += " (+" + std::to_string(score - prevBestScore) + ")";
        c.increase = score - prevBestScore;
    } else if (prevBestScore == score) {
        c.line += " (your best)";
    } else {
        c.increase = score;  // a first completion
    }
    if (c.increase != 0) {
        c.total += c.increase;
        store.data[saved::TOTAL_SCORE] = c.total;
        store.flush();
    }
    return c;
}

std::shared_ptr<CompletionPanel> CompletionPanel::show(World& scene, const Facts& f) {
    const int W = game().width(), H = game().height();
    const std::string& hash = f.solve.hash;
    const int clicks = f.solve.clicks;
    auto p = std::make_shared<CompletionPanel>();

    // The level to resume becomes the next one, none after the pack's last; flushed with the next flush.
    // A level from outside the pack leaves the pack's place alone.
    const bool shared = f.mode == SharedLevels::DAILY || f.mode == SharedLevels::CODE;
    if (!shared) record::setResumeHash(Game::store().data, f.nextHash);

    // The count against the best possible (and, on touch devices, the previous best).
    const int m = f.minClicks, best = f.solve.previousBest;
    const std::string count = Game::clicks_string + ": " + std::to_string(clicks);
    std::string result = pink(count);
    if (!f.bestKnown) {
        // A shared level's best possible is not known: the count alone.
    } else if (clicks <= m)
        result += "\nBest possible!";
    else if (!Game::touchscreen || best == 0 || best == clicks)
        result += "\nBest possible: " + std::to_string(m);
    else if (best == m)
        result += "\nPrevious best: " + std::to_string(best) + "\n(Best possible)";
    else
        result += "\nPrevious best: " + std::to_string(best) + "\nBest possible: " + std::to_string(m);
    if (clicks < m) {
        result = pink(count + "\nNew record!");
        Logger::alert("Completed " + f.mode + " level " + std::to_string(f.id) + " (" + hash + ") in " +
                      std::to_string(clicks) + " " + Game::clicks_string_lower + " (prev best: " + std::to_string(m) +
                      ")");
    }
    if (f.mode == SharedLevels::DAILY) {
        const int days = SharedLevels::streak(Game::store().data, SharedLevels::today());
        result += "\nStreak: " + std::to_string(days) + (days == 1 ? " day" : " days");
    }
    p->resultText = panelText(result, palette::WHITE, true);

    const ScoreCredit credit = creditScore(f);
    const long long total = credit.total, increase = credit.increase;
    p->scoreText = panelText(credit.line, palette::BLACK, false);

    Sponsor::testMedals();

    // The actions hold no pointer to the scene: a panel built after the level was left must not keep it.
    const std::string packMode = f.mode;
    const int index = f.id;
    auto goTo = [packMode](int level) {
        return [packMode, level] { Game::scenes().level(level, packMode); };
    };
    // A shared level has no next one; its place holds the way to pass it on.
    if (shared) {
        const std::string code = f.levelCode;
        p->next = panelButton("Copy code", [code] {
            Game::host().setClipboardText(code);
            Game::log("copied level code " + code);
        });
    } else {
        p->next = panelButton("Next level", goTo(index + 1));
    }
    p->retry = panelButton("Retry", goTo(index));
    const bool submit = Scores::canSubmit() &&
                        (!Game::store().data.contains(saved::SCORE_SUBMITTED) ||
                         saved::readNumber(Game::store().data, saved::SCORE_SUBMITTED) < static_cast<double>(total));
    p->scoreboard = panelButton(submit ? "Submit" : "High scores", [] { Scores::submitScore(); });
    p->mainMenu = panelButton("Main menu", [] { Game::scenes().menu(); });

    // Two columns about the middle; the lower row drops off the screen on touch devices.
    const double right = W / 2.0 + BUTTON_OFFSET, left = W / 2.0 - BUTTON_OFFSET;
    p->next->x = right - p->next->width / 2.0;
    p->scoreboard->x = right - p->scoreboard->width / 2.0;
    p->retry->x = left - p->retry->width / 2.0;
    p->mainMenu->x = left - p->mainMenu->width / 2.0;
    const double lowerRow = Game::touchscreen ? H : H - BUTTON_GAP - p->retry->height;
    p->mainMenu->y = p->scoreboard->y = lowerRow;
    p->next->y = p->retry->y = lowerRow - BUTTON_GAP - p->next->height;

    // The total counts up from its old value to its new one.
    p->scoreText->setText(p->scoreText->text() + "\nTotal score: ");
    p->total = std::make_shared<NumberString>(total - increase, p->scoreText->text());
    p->total->bind(p->scoreText);
    auto tally = p->total;
    game().tweens.tween([tally](double v) { tally->setValue(v); }, static_cast<double>(total - increase),
                        static_cast<double>(total), 30, Ease::Linear);

    // The frame between the top and the buttons (mid-screen on touch devices), the texts inside and under it.
    const bool showScore = !Game::touchscreen && Scores::hasScoreboard();
    // Between the level's label and the buttons, unless it stands mid-screen or above the score.
    const bool between = !Game::touchscreen && !showScore;
    const int room = between ? static_cast<int>(p->next->y) - LABEL_HEIGHT : INT_MAX;
    p->frame = addGraph(scene, Logger::histogram(hash), clicks, *p->resultText, room);
    const double frameH = p->frame ? frameHeight(*p->frame) : 0;
    double frameY = 11;
    if (Game::touchscreen)
        frameY = (H - frameH) / 2;
    else if (!showScore)
        frameY = std::max<double>(LABEL_HEIGHT, (p->next->y - 8 - frameH) / 2 + 8);
    if (p->frame) p->frame->y = frameY;
    const double gap = (p->next->y - p->scoreText->height() - frameH - frameY) / 2;
    p->result = std::make_shared<Entity>(1, frameY + 2, p->resultText);
    p->score = std::make_shared<Entity>(1, frameY + frameH + gap, p->scoreText);
    p->result->setLayer(PANEL_LAYER);
    p->score->setLayer(PANEL_LAYER);

    scene.add(p->result);
    if (showScore) {
        scene.add(p->score);
        p->scoreShown = true;
    }
    scene.add(p->next);
    scene.add(p->retry);
    if (!Game::touchscreen) {
        if (Scores::hasScoreboard()) {
            scene.add(p->scoreboard);
            p->scoreboardAdded = true;
        } else {
            p->mainMenu->x = (W - p->mainMenu->width) / 2.0;
        }
        scene.add(p->mainMenu);
        p->mainMenuAdded = true;
    }
    return p;
}

bool CompletionPanel::update(World& scene) {
    const Input& in = game().input;
    // B backs out of the panel as Escape does, to the menu; Start goes there from anywhere.
    if (in.padPressed(PadButton::B) || in.padPressed(PadButton::Start)) {
        Game::scenes().menu();
        return true;
    }
    // The arrows Left and Right jump between levels on a developer's run (A and D move the focus there).
    focus.acrossSources = Logger::isLocal ? kNavLetters | kNavPad : kNavAll;
    // The panel's buttons and the toolbar's are all fixed to the screen.
    return focus.update(scene, scene.camera(), next);
}

void CompletionPanel::remove(World& scene) {
    focus.release(scene);
    for (Entity* e : std::initializer_list<Entity*>{frame.get(), result.get(), score.get(), next.get(), retry.get(),
                                                    scoreboard.get(), mainMenu.get()})
        scene.remove(e);  // also what is still waiting to be added
}

nlohmann::json CompletionPanel::dump() const {
    auto place = [](const Entity* e, int w, int h) {
        return nlohmann::json{{"x", e ? e->x : 0}, {"y", e ? e->y : 0}, {"w", w}, {"h", h}};
    };
    nlohmann::json out;
    out["result"] = place(result.get(), resultText->width(), resultText->height());
    out["result"]["lines"] = resultText->lines();
    out["score"] = place(score.get(), scoreText->width(), scoreText->height());
    out["score"]["text"] = scoreText->text();
    out["score"]["shown"] = scoreShown;
    out["tally"] = total ? total->value() : 0;
    if (frame) {
        out["frame"] = place(frame.get(), FRAME_WIDTH, frameHeight(*frame));
    } else {
        out["frame"] = nullptr;
    }
    nlohmann::json buttons = nlohmann::json::array();
    auto button = [&](const std::shared_ptr<Button>& b, bool added) {
        nlohmann::json j = place(b.get(), b->width, b->height);
        j["caption"] = b->caption();
        j["added"] = added;
        buttons.push_back(j);
    };
    button(next, true);
    button(retry, true);
    button(scoreboard, scoreboardAdded);
    button(mainMenu, mainMenuAdded);
    out["buttons"] = buttons;
    out["focus"] = focus.dump();
    return out;
}

}  // namespace vessamire
