// The shortcut keys of a loadable scene and the life of their handler.
#include <gtest/gtest.h>

#include "puzzle_game.h"

namespace vessamire::testing {
namespace {

// The fixture runs a real Level instead of the small board scene, so the key listener under test
// is the one the level registers.
class Shortcuts : public PuzzleGame {
protected:
    void SetUp() override {
        start();
        // start() leaves a BoardWorld as the scene, so the level has to be made and switched to
        // after it.
        level = std::make_shared<Level>(0, "normal");
        game->switchNow(level);
    }
    // Hands the event straight to the game and returns the consumed flag the listeners left on it.
    // No frame runs here, so what a key queues is still in level->actions when queued() reads it.
    bool key(int code, bool ctrl, bool shift) {
        KeyEvent e;
        e.code = code;
        e.ctrl = ctrl;
        e.shift = shift;
        game->deliverKeyDown(e);
        return e.consumed;
    }
    std::vector<Action::Kind> queued() const {
        std::vector<Action::Kind> out;
        for (auto& a : level->actions) out.push_back(a.kind);
        return out;
    }
    std::shared_ptr<Level> level;
};

TEST_F(Shortcuts, UndoAndRedoKeys) {
    using K = Action::Kind;
    struct Case {
        const char* name;
        int code;
        bool ctrl, shift;
        std::vector<K> queued;
        bool consumed;
    };
    const Case cases[] = {
        {"CtrlZ", 'Z', true, false, {K::Undo}, true},
        {"ShiftZ", 'Z', false, true, {K::Undo}, true},
        {"CtrlShiftZ", 'Z', true, true, {K::Redo}, true},
        {"CtrlY", 'Y', true, false, {K::Redo}, true},
        {"ShiftY", 'Y', false, true, {K::Redo}, true},
        {"PlainZ", 'Z', false, false, {}, false},
        {"CtrlX", 'X', true, false, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One level serves every row and no frame runs between them, so without this an Undo from
        // one row would still be queued in the next.
        level->actions.clear();
        EXPECT_EQ(key(c.code, c.ctrl, c.shift), c.consumed);
        EXPECT_EQ(queued(), c.queued);
    }
}

TEST_F(Shortcuts, SaveAndOpenGoThroughTheHostDialogs) {
    EXPECT_TRUE(key('S', true, false));
    EXPECT_EQ(host->pendingDialog(), HeadlessHost::DialogKind::Save);
    EXPECT_TRUE(host->fileCancel());
    EXPECT_TRUE(key('O', false, true));
    EXPECT_EQ(host->pendingDialog(), HeadlessHost::DialogKind::Open);
    EXPECT_TRUE(host->fileCancel());
    // Frames run after both cancels, so that a late effect of either dialog would show in the
    // checks below.
    frames();
    // A cancel changes nothing.
    EXPECT_FALSE(level->hasEdited);
    EXPECT_EQ(level->cogs().size(), 1u);
}

TEST_F(Shortcuts, HandlerGoesWithTheScene) {
    // The count is compared with itself after the switch, so listeners that do not belong to the
    // level do not matter.
    const size_t withLevel = game->keyDownListeners.size();
    game->switchNow(std::make_shared<BoardWorld>());
    EXPECT_EQ(game->keyDownListeners.size(), withLevel - 1);
    // Keys after the switch reach nothing of the old level.
    level->actions.clear();
    key('Z', true, false);
    EXPECT_TRUE(level->actions.empty());
}

TEST_F(Shortcuts, EndGameIgnoresUndoAndRedo) {
    Pack p;
    addLevel(p, levelBytes({{24, 48}}, {{20, 44, 1}}), kEndGameHack, 5);
    // SetUp has already started a game on the default pack. The flag comes with the pack, so the
    // game is started again on this one before the level is made.
    start(writePack(p));
    level = std::make_shared<Level>(0, "normal");
    game->switchNow(level);
    key('Z', true, false);
    key('Y', true, false);
    EXPECT_TRUE(level->actions.empty());
}

}  // namespace
}  // namespace vessamire::testing
