// The focus ring: where each push goes, which buttons take part and in what order,
// how it shows and hides against the pointer, and what it presses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "test_game.h"
#include "widgets/focus_ring.h"

namespace vessamire::testing {
namespace {

using Box = FocusRing::Box;

// Where a push from box `from` goes, for each way.
struct StepCase {
    const char* name;
    std::vector<Box> boxes;  // in reading order
    size_t from;
    size_t up, down, left, right;
};

void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

class FocusSteps : public ::testing::TestWithParam<StepCase> {};

TEST_P(FocusSteps, EachWayLandsWhereAReaderExpects) {
    const StepCase& c = GetParam();
    EXPECT_EQ(FocusRing::step(c.boxes, c.from, Direction::Up), c.up);
    EXPECT_EQ(FocusRing::step(c.boxes, c.from, Direction::Down), c.down);
    EXPECT_EQ(FocusRing::step(c.boxes, c.from, Direction::Left), c.left);
    EXPECT_EQ(FocusRing::step(c.boxes, c.from, Direction::Right), c.right);
}

// A column of three entries of different widths.
const std::vector<Box> kColumn{{40, 20, 20, 9}, {30, 40, 40, 9}, {45, 60, 10, 9}};
// Two rows of three cells and a short last row of one.
const std::vector<Box> kGrid{{0, 0, 17, 9},  {17, 0, 17, 9},  {34, 0, 17, 9}, {0, 9, 17, 9},
                             {17, 9, 17, 9}, {34, 9, 17, 9}, {0, 18, 17, 9}};
// The panel: a small icon at the top left, two buttons side by side, one centred below.
const std::vector<Box> kPanel{{0, 0, 9, 8}, {20, 70, 25, 9}, {75, 70, 40, 9}, {40, 85, 40, 9}};

INSTANTIATE_TEST_SUITE_P(
    Table, FocusSteps,
    ::testing::Values(
        // Up and down wrap round the column's ends; left and right go through the order.
        StepCase{"column_top", kColumn, 0, 2, 1, 2, 1}, StepCase{"column_middle", kColumn, 1, 0, 2, 0, 2},
        StepCase{"column_bottom", kColumn, 2, 1, 0, 1, 0},
        // In the grid: right off a row's end reads on into the next row.
        StepCase{"grid_corner", kGrid, 0, 6, 3, 6, 1}, StepCase{"grid_row_end", kGrid, 2, 6, 5, 1, 3},
        StepCase{"grid_middle", kGrid, 4, 1, 6, 3, 5},
        // From the short row, up and down find the nearest cell across.
        StepCase{"grid_short_row", kGrid, 6, 3, 0, 5, 0},
        StepCase{"panel_next", kPanel, 2, 0, 3, 1, 3}, StepCase{"panel_menu", kPanel, 3, 1, 0, 2, 0},
        StepCase{"panel_icon", kPanel, 0, 3, 1, 3, 1}, StepCase{"one_button", {{5, 5, 10, 9}}, 0, 0, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FocusStepsEdges, NoBoxesOrAPlaceOffTheListStayPut) {
    EXPECT_EQ(FocusRing::step({}, 0, Direction::Down), 0u);
    EXPECT_EQ(FocusRing::step(kColumn, 7, Direction::Right), 7u);
}

// A scene that runs a ring before its buttons, as the menu and the panel do.
class FocusScene : public TestScene {
public:
    void update() override {
        took.push_back(ring.update(*this, page, preferred));
        TestScene::update();
    }
    FocusRing ring;
    Point page;
    std::shared_ptr<Button> preferred;
    std::vector<bool> took;
};

class FocusRingTest : public GameTest {
protected:
    void SetUp() override {
        start(false);
        focusScene = std::make_shared<FocusScene>();
        scene = focusScene;
        game->switchNow(scene);
        move(300, 300);  // off every button
        frames();
    }
    void stop() override {
        focusScene.reset();
        GameTest::stop();
    }
    void press(int code) {
        key(code);
        frames();
    }
    void pad(PadButton b) {
        game->deliverPadButton(b, true);
        frames();
        game->deliverPadButton(b, false);
        frames();
    }
    // The buttons tinted as hovered.
    std::vector<Button*> lit(const std::vector<std::shared_ptr<Button>>& all) {
        std::vector<Button*> out;
        for (auto& b : all)
            if (b->image->color == b->hoverColor) out.push_back(b.get());
        return out;
    }
    std::vector<std::string> order() {
        std::vector<std::string> out;
        for (auto& b : FocusRing::order(*scene, focusScene->page)) out.push_back(b->caption());
        return out;
    }
    std::shared_ptr<Button> caption(int x, int y, const std::string& text, std::function<void()> cb = [] {}) {
        return addButton(x, y, text, std::move(cb));
    }

    std::shared_ptr<FocusScene> focusScene;
};

TEST_F(FocusRingTest, ReadingOrderTakesOnlyButtonsAPlayerCouldPressOnThePage) {
    caption(60, 40, "Right");
    caption(5, 41, "Left");  // a pixel lower, still the same row
    caption(30, 10, "Top");
    caption(30, 70, "Bottom");
    addButton(30, 55, std::string("Disabled"), [] {}, "", true);
    caption(30, 60, "Hidden")->visible = false;
    addButton(30, 80, std::string("No action"));
    auto faded = caption(30, 20, "Faded");
    faded->setAlpha(0.4);
    caption(130, 40, "Next page");
    auto fixed = addButton(2, 2, std::string("Fixed"), [] {}, "", false, true);
    EXPECT_EQ(order(), (std::vector<std::string>{"Fixed", "Top", "Left", "Right", "Bottom"}));

    // On the page to the right: the screen-fixed button stays, the page's own move in.
    focusScene->page = {120, 0};
    EXPECT_EQ(order(), (std::vector<std::string>{"Fixed", "Next page"}));
}

TEST_F(FocusRingTest, FirstPushShowsThenArrowsMoveAndEnterPresses) {
    std::vector<std::string> pressed;
    auto a = caption(40, 20, "One", [&] { pressed.push_back("One"); });
    auto b = caption(40, 40, "Two", [&] { pressed.push_back("Two"); });
    auto c = caption(40, 60, "Three", [&] { pressed.push_back("Three"); });
    focusScene->preferred = b;
    frames();
    EXPECT_FALSE(focusScene->ring.shown());
    EXPECT_TRUE(lit({a, b, c}).empty());

    press(Key::Down);
    EXPECT_TRUE(focusScene->ring.shown());
    EXPECT_EQ(focusScene->ring.focused(), b) << "the first push shows the focus where it starts, without moving it";
    EXPECT_TRUE(focusScene->took.back());
    EXPECT_EQ(lit({a, b, c}), std::vector<Button*>{b.get()});
    EXPECT_EQ(b->layer(), b->hoverLayer);
    EXPECT_EQ(game->input.cursor, "auto") << "the pointer's shape is the pointer's";

    press(Key::Down);
    EXPECT_EQ(focusScene->ring.focused(), c);
    press('W');
    EXPECT_EQ(focusScene->ring.focused(), b);
    press(Key::Up);
    press(Key::Up);
    EXPECT_EQ(focusScene->ring.focused(), c) << "up from the top wraps to the bottom";
    EXPECT_TRUE(pressed.empty());
    press(Key::Enter);
    press(Key::Space);
    EXPECT_EQ(pressed, (std::vector<std::string>{"Three", "Three"}));
    frames(3);
    EXPECT_TRUE(focusScene->took.back() == false) << "no push, nothing taken";
}

TEST_F(FocusRingTest, ThePointerMovingOrPressingHidesTheFocusAndItNeverLightsASecondButton) {
    auto a = caption(40, 20, "One");
    auto b = caption(40, 40, "Two");
    // The pointer rests on Two; the focus starts on the first all the same.
    move(45, 43);
    frames();
    EXPECT_EQ(lit({a, b}), std::vector<Button*>{b.get()});
    press(Key::Up);
    EXPECT_EQ(focusScene->ring.focused(), a);
    EXPECT_EQ(lit({a, b}), std::vector<Button*>{a.get()}) << "the resting pointer lights nothing while the focus shows";
    EXPECT_FALSE(b->hovered());
    frames(5);
    EXPECT_EQ(lit({a, b}), std::vector<Button*>{a.get()});

    move(46, 43);
    frames();
    EXPECT_FALSE(focusScene->ring.shown());
    EXPECT_EQ(lit({a, b}), std::vector<Button*>{b.get()});
    EXPECT_EQ(game->input.cursor, "button");

    // A press without a move hides it too.
    move(300, 300);
    frames();
    press(Key::Down);
    EXPECT_TRUE(focusScene->ring.shown());
    GameTest::press(300, 300);
    frames();
    release(300, 300);
    EXPECT_FALSE(focusScene->ring.shown());
    EXPECT_TRUE(lit({a, b}).empty());
}

TEST_F(FocusRingTest, TheFocusShowsTheTooltipAtTheButtonsCornerAndLightsWhatLiesInItsPlace) {
    auto icon = addButton(10, 10, Button::AUDIO, [] {}, "Mute", false, true, 1);
    auto overlay = addButton(10, 10, Button::AUDIO_MUTE, {}, "Unmute", false, true, 1);
    press(Key::Right);
    EXPECT_EQ(focusScene->ring.focused(), icon) << "the overlay has no action of its own";
    EXPECT_TRUE(icon->focused);
    EXPECT_TRUE(overlay->focused) << "a pointer there lights both; so does the focus";
    frames(Button::tooltipDelay());
    EXPECT_TRUE(icon->tooltipShown());
    EXPECT_EQ(icon->tooltipPosition().x, 10 + icon->width - 2);
    EXPECT_EQ(icon->tooltipPosition().y, 10 + icon->height - 2);
}

TEST_F(FocusRingTest, ThePadMovesAndPressesAndTheStickRepeats) {
    int pressed = 0;
    std::vector<std::shared_ptr<Button>> row;
    for (int i = 0; i < 5; ++i) row.push_back(caption(2 + 22 * i, 40, std::to_string(i), [&] { ++pressed; }));
    pad(PadButton::DpadRight);
    EXPECT_EQ(focusScene->ring.focused(), row[0]);
    pad(PadButton::DpadRight);
    EXPECT_EQ(focusScene->ring.focused(), row[1]);
    pad(PadButton::A);
    EXPECT_EQ(pressed, 1);
    // Held right: a move at once, then after the pause at the steady pace.
    game->deliverPadAxis(PadAxis::LeftX, 0.9);
    frames(Input::kRepeatDelay + 1);
    EXPECT_EQ(focusScene->ring.focused(), row[3]);
    game->deliverPadAxis(PadAxis::LeftX, 0);
    frames();
    EXPECT_EQ(focusScene->ring.focused(), row[3]);
}

TEST_F(FocusRingTest, KeysPassedWhileHiddenAreTheScenes) {
    int pressed = 0;
    focusScene->ring = FocusRing(FocusRing::HiddenKeys::Pass);
    caption(40, 20, "One", [&] { ++pressed; });
    press(Key::Enter);
    EXPECT_FALSE(focusScene->ring.shown());
    EXPECT_FALSE(focusScene->took.back());
    pad(PadButton::A);
    EXPECT_TRUE(focusScene->ring.shown()) << "the pad's A has no other meaning there: it shows the focus";
    press(Key::Enter);
    EXPECT_EQ(pressed, 1);
    EXPECT_TRUE(focusScene->took.back());
}

TEST_F(FocusRingTest, AFocusedButtonThatGoesHandsTheFocusToTheStart) {
    auto a = caption(40, 20, "One");
    auto b = caption(40, 40, "Two");
    focusScene->preferred = a;
    press(Key::Down);
    press(Key::Down);
    EXPECT_EQ(focusScene->ring.focused(), b);
    b->setDisabled(true);
    frames();
    EXPECT_EQ(focusScene->ring.focused(), a);
    EXPECT_TRUE(focusScene->ring.shown());
    focusScene->ring.release(*scene);
    frames();
    EXPECT_FALSE(a->focused);
    EXPECT_TRUE(a->pointerHover);
}

}  // namespace
}  // namespace vessamire::testing
