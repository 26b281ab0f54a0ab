// Button: construction, its three visual states, firing, the tooltip and the dump.
#include <gtest/gtest.h>

#include <stdexcept>
#include <ostream>
#include <string>

#include "content/library.h"
#include "startup/dump.h"
#include "test_game.h"

namespace vessamire::testing {
namespace {

// Screen pixels carry alpha in their top byte while the game's colours are plain RGB, so
// opaque(0x123456) is 0xFF123456. Tints in image->color are compared without it.
constexpr Pixel opaque(uint32_t rgb) { return 0xFF000000u | rgb; }

class ButtonTest : public GameTest {
protected:
    // The argument selects touch mode. Tests that need touch, or the other firing route, start
    // again in their own body.
    void SetUp() override { start(false); }
};

// Construction.

TEST_F(ButtonTest, CaptionUsesTheDefaultTextStyleAndSideMargin) {
    // The last argument is a side margin, applied left and right only: the image sits at x 4 and
    // the width grows by 8, while the height stays the text's own.
    auto b = addButton(7, 9, std::string("Play"), {}, "", false, false, 4);
    auto text = std::dynamic_pointer_cast<Text>(b->image);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), "Play");
    EXPECT_EQ(b->caption(), "Play");
    EXPECT_EQ(b->iconName(), "");
    // Compared with a Text built from defaults rather than a font name, so a new default font
    // needs no change here.
    EXPECT_EQ(text->options().font, Text(std::string("x")).options().font);
    EXPECT_EQ(b->graphic, b->image);
    EXPECT_EQ(b->image->x, 4);
    EXPECT_EQ(b->width, text->width() + 8);
    EXPECT_EQ(b->height, text->height());
    EXPECT_EQ(b->originX, 0);
    EXPECT_EQ(b->originY, 0);
    EXPECT_EQ(b->x, 7);
    EXPECT_EQ(b->y, 9);
    EXPECT_EQ(b->layer(), -5);
    EXPECT_EQ(b->type, "button");
    EXPECT_FALSE(b->noCamera);
    EXPECT_EQ(b->helpText(), "");
}

TEST_F(ButtonTest, GivenGraphicIsUsedAsItIs) {
    TextOptions o;
    o.size = 16;
    auto t = std::make_shared<Text>("Big", o);
    auto b = addButton(0, 0, t, {}, "Tip", true, true);
    EXPECT_EQ(b->image, t);
    EXPECT_EQ(b->caption(), "Big");
    EXPECT_EQ(b->width, t->width());
    EXPECT_TRUE(b->noCamera);
    EXPECT_TRUE(b->disabled());
    // The disabled flag empties the type and applies the grey tint during construction, before any
    // frame has run.
    EXPECT_EQ(b->type, "");
    EXPECT_EQ(b->image->color, b->disabledColor);
    EXPECT_EQ(b->helpText(), "Tip");
}

TEST_F(ButtonTest, EveryIconSizesItsHitboxFromThePicture) {
    for (ButtonIcon icon : {Button::MENU, Button::AUDIO, Button::AUDIO_MUTE, Button::RESET, Button::UNDO,
                            Button::REDO, Button::SKIP}) {
        // Expected sizes come from the picture itself, so a redrawn icon keeps passing; the margin
        // of 2 accounts for the 4 extra pixels of width.
        const auto& pic = assets::picture(icon.name);
        auto b = addButton(0, 0, icon, {}, "", false, false, 2);
        EXPECT_EQ(b->iconName(), icon.name);
        EXPECT_EQ(b->caption(), "");
        EXPECT_EQ(b->image->width(), pic.w) << icon.name;
        EXPECT_EQ(b->image->height(), pic.h) << icon.name;
        EXPECT_EQ(b->width, pic.w + 4) << icon.name;
        EXPECT_EQ(b->height, pic.h) << icon.name;
    }
    // Muted sits exactly over the speaker.
    EXPECT_EQ(assets::picture("AUDIO").w, assets::picture("AUDIO_MUTE").w);
    EXPECT_EQ(assets::picture("AUDIO").h, assets::picture("AUDIO_MUTE").h);
}

TEST_F(ButtonTest, BadGraphicSourcesThrow) {
    // Built directly because the constructor itself has to throw, both for an unknown icon name
    // and for a null image.
    EXPECT_THROW(Button(0, 0, ButtonIcon("NO_SUCH_ICON")), std::runtime_error);
    EXPECT_THROW(Button(0, 0, std::shared_ptr<Image>()), std::runtime_error);
}

// States per frame (desktop).

TEST_F(ButtonTest, HoverTintsRaisesAndSetsTheCursor) {
    auto b = addButton(20, 20, square());
    move(25, 25);
    frames();
    EXPECT_TRUE(b->hovered());
    EXPECT_EQ(b->image->color, b->hoverColor);
    EXPECT_EQ(b->layer(), -6);
    EXPECT_EQ(game->input.cursor, "button");
    move(5, 5);
    frames();
    EXPECT_FALSE(b->hovered());
    EXPECT_EQ(b->image->color, b->normalColor);
    EXPECT_EQ(b->layer(), -5);
    // The cursor is shared game state, so leaving the button has to give it back as well as the
    // tint and layer.
    EXPECT_EQ(game->input.cursor, "auto");
}

TEST_F(ButtonTest, NoCallbackStillShowsHover) {
    auto b = addButton(20, 20, square());
    press(25, 25);
    frames();
    EXPECT_EQ(b->image->color, Main::PINK);
    EXPECT_EQ(b->layer(), b->hoverLayer);
    EXPECT_EQ(game->input.cursor, "button");
}

// A button is disabled by its flag or by its alpha, but only the flag changes its type: at alpha
// 0.49 with the flag off it is disabled and still of type "button".
struct DisabledCase {
    const char* name;
    bool flag;
    double alpha;
    bool disabled;
    const char* type;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DisabledCase; failures then show the case name instead of raw bytes.
void PrintTo(const DisabledCase& c, std::ostream* os) { *os << c.name; }

class ButtonDisabled : public ButtonTest, public ::testing::WithParamInterface<DisabledCase> {};

TEST_P(ButtonDisabled, GreyFlatNoCursorNeverFires) {
    const DisabledCase& c = GetParam();
    // Desktop fires from the press dispatch, touch from update() on the lift.
    for (bool touch : {false, true}) {
        SCOPED_TRACE(touch ? "touch" : "desktop");
        // Each pass starts again in its own mode, in place of the desktop game from SetUp, and
        // counts its firings from zero.
        start(touch);
        int fired = 0;
        auto b = addButton(20, 20, square(), [&] { ++fired; }, "", c.flag);
        b->setAlpha(c.alpha);
        // Checked before any frame runs: a change of alpha counts at once, without waiting for
        // update().
        EXPECT_EQ(b->disabled(), c.disabled);
        EXPECT_EQ(b->type, c.type);
        press(25, 25);
        frames();
        release(25, 25);
        frames();
        // Hover is tracked even when disabled; only the tint, the layer, the cursor and the firing
        // are withheld.
        EXPECT_TRUE(b->hovered());
        if (c.disabled) {
            EXPECT_EQ(fired, 0);
            EXPECT_EQ(b->image->color, b->disabledColor);
            EXPECT_EQ(b->layer(), b->normalLayer);
            EXPECT_EQ(game->input.cursor, "auto");
        } else {
            // Exactly one firing for a full press and lift, whichever of the two routes the mode
            // uses.
            EXPECT_EQ(fired, 1);
            EXPECT_EQ(b->image->color, b->hoverColor);
            EXPECT_EQ(b->layer(), b->hoverLayer);
            EXPECT_EQ(game->input.cursor, "button");
        }
    }
}

// 0.49 and 0.5 pin the limit: alpha below one half disables, exactly one half does not. The names
// become part of the test names, so they must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(States, ButtonDisabled,
                         ::testing::Values(DisabledCase{"Flag", true, 1.0, true, ""},
                                           DisabledCase{"Faded", false, 0.49, true, "button"},
                                           DisabledCase{"ExactlyHalf", false, 0.5, false, "button"},
                                           DisabledCase{"Opaque", false, 1.0, false, "button"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ButtonTest, EnablingLeavesTheTintToTheNextUpdate) {
    auto b = addButton(20, 20, square(), {}, "", true);
    EXPECT_EQ(b->image->color, Main::GREY);
    b->setDisabled(false);
    EXPECT_EQ(b->type, "button");
    // Enabling changes the type immediately but leaves the grey until update() picks a colour;
    // disabling, further down, does both immediately.
    EXPECT_EQ(b->image->color, Main::GREY);
    frames();
    EXPECT_EQ(b->image->color, Main::WHITE);
    b->setDisabled(true);
    EXPECT_EQ(b->image->color, Main::GREY) << "disabling tints at once";
    EXPECT_EQ(b->type, "");
}

TEST_F(ButtonTest, LayerAndColourChangesTakeEffectAtTheNextUpdate) {
    auto b = addButton(20, 20, square());
    // These values differ from the defaults of -5 and -6, so the later checks can only pass if
    // update() reads the fields afresh.
    b->normalLayer = 3;
    b->hoverLayer = 1;
    b->normalColor = 0x123456;
    b->hoverColor = 0x654321;
    EXPECT_EQ(b->layer(), -5);
    frames();
    EXPECT_EQ(b->layer(), 3);
    EXPECT_EQ(b->image->color, 0x123456u);
    move(25, 25);
    frames();
    EXPECT_EQ(b->layer(), 1);
    EXPECT_EQ(b->image->color, 0x654321u);
}

TEST_F(ButtonTest, OutsideAnySceneUpdateDoesNothing) {
    int fired = 0;
    startWith(false, false);
    // Never added to a scene, and update() is called by hand. The game uses the route that fires
    // from update(), so a missing scene is what must hold back the hover and the callback.
    Button b(0, 0, square(), [&] { ++fired; }, "Tip");
    press(5, 5);
    b.update();
    EXPECT_FALSE(b.hovered());
    EXPECT_EQ(b.hoverTimer, 0);
    EXPECT_EQ(b.image->color, 0xFFFFFFu);
    EXPECT_EQ(fired, 0);
}

TEST_F(ButtonTest, WithoutButtonTweakUpdateFiresOnThePressFrame) {
    startWith(false, false);
    int fired = 0;
    addButton(20, 20, square(), [&] { ++fired; });
    press(25, 25);
    // The press alone does not fire here; the next frame does, and neither holding on nor lifting
    // fires again.
    EXPECT_EQ(fired, 0);
    frames();
    EXPECT_EQ(fired, 1);
    frames();
    release(25, 25);
    frames();
    EXPECT_EQ(fired, 1);
}

TEST_F(ButtonTest, WithButtonTweakUpdateNeverFires) {
    int fired = 0;
    auto b = addButton(20, 20, square(), [&] { ++fired; });
    // Only the per-frame path: the raw press never reaches the dispatch.
    move(25, 25);
    game->input.mouseDownEvent();
    frames();
    // Proves that update() ran and found the pointer, so the zero count below is not just a missed
    // button.
    EXPECT_TRUE(b->hovered());
    EXPECT_EQ(fired, 0);
}

TEST_F(ButtonTest, CallbackMayReplaceItselfOrLeaveTheScene) {
    startWith(true, false);
    int first = 0, second = 0;
    auto b = addButton(20, 20, square());
    // The callback takes a raw pointer because it is stored in the button: capturing the shared
    // pointer would make a cycle, and the button would never expire.
    b->callback = [&, raw = b.get()] {
        ++first;
        // This overwrites the callback while it is running, and the next line still reads its
        // captures, so the button has to keep the running callable alive until it returns.
        raw->callback = [&] { ++second; };
        scene->remove(raw);
    };
    std::weak_ptr<Button> weak = b;
    // With the test's own reference gone, removal from the scene should free the button; the weak
    // pointer checks that after a frame.
    b.reset();
    press(25, 25);
    release(25, 25);
    frames();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    EXPECT_TRUE(weak.expired());
}

TEST_F(ButtonTest, HiddenButtonIsUpdatedButDrawsNothing) {
    startWith(false, false);
    int fired = 0;
    auto b = addButton(20, 20, square(), [&] { ++fired; }, "Tip");
    b->visible = false;
    press(25, 25);
    // 25 frames outlast the 20-frame delay, so the tooltip counts as shown, yet the scan of the
    // whole screen below must find neither button nor tooltip box.
    frames(25);
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(b->tooltipShown());
    for (int y = 0; y < game->height(); ++y)
        for (int x = 0; x < game->width(); ++x)
            ASSERT_EQ(game->screen.get(x, y), opaque(Main::BLACK)) << x << "," << y;
}

TEST_F(ButtonTest, RenderKeepsNoCameraButtonsOnTheScreen) {
    scene->cameraX = 30;
    scene->cameraY = 10;
    auto fixed = addButton(2, 2, square(4, 4), {}, "", false, true);
    auto scrolled = addButton(40, 20, square(4, 4));
    // Keeps the pointer off both squares so that they stay white rather than taking the hover
    // tint.
    move(100, 90);
    frames();
    EXPECT_EQ(fixed->image->scrollX, 0);
    EXPECT_EQ(scrolled->image->scrollX, 1);
    EXPECT_EQ(game->screen.get(3, 3), opaque(Main::WHITE));
    // The camera at (30, 10) brings the square at (40, 20) to screen (10, 10), so (11, 11) lies
    // inside it.
    EXPECT_EQ(game->screen.get(11, 11), opaque(Main::WHITE));
    // Switching it after construction is honoured at the next drawing.
    fixed->noCamera = false;
    frames();
    // Now subject to the camera, the square at x 2 is drawn at 2 - 30 = -28, off the screen.
    EXPECT_EQ(game->screen.get(3, 3), opaque(Main::BLACK));
}

// Tooltip.

TEST_F(ButtonTest, HelpTextEmptyRemovesTheTooltip) {
    auto b = addButton(20, 20, square(), {}, "Undo");
    EXPECT_EQ(b->helpText(), "Undo");
    auto tip = b->tooltip();
    b->setHelpText("Redo");
    EXPECT_EQ(b->tooltip(), tip) << "the text is replaced in place";
    EXPECT_EQ(b->helpText(), "Redo");
    b->setHelpText("");
    EXPECT_EQ(b->helpText(), "");
    EXPECT_EQ(b->tooltip(), nullptr);
    move(25, 25);
    frames(30);
    // Without a tooltip the hover is not timed at all, even after 30 frames over the button.
    EXPECT_EQ(b->hoverTimer, 0);
    EXPECT_FALSE(b->tooltipShown());
}

TEST_F(ButtonTest, DesktopTooltipFollowsForTwentyFramesThenStays) {
    auto b = addButton(10, 10, square(60, 40), {}, "Menu");
    // During the delay the tooltip keeps the pointer's x and sits 2 pixels below it, so a pointer
    // at y 20 gives 22.
    for (int i = 1; i <= 20; ++i) {
        move(10 + i, 20);
        frames();
        EXPECT_EQ(b->hoverTimer, i);
        EXPECT_FALSE(b->tooltipShown()) << i;
        EXPECT_EQ(b->tooltipPosition().x, 10 + i);
        EXPECT_EQ(b->tooltipPosition().y, 22);
    }
    // In frame 21 the tooltip appears and stops following: the pointer is at (50, 30), but the
    // position stays at frame 20's (30, 22).
    move(50, 30);
    frames();
    EXPECT_TRUE(b->tooltipShown());
    EXPECT_EQ(b->tooltipPosition().x, 30);
    EXPECT_EQ(b->tooltipPosition().y, 22);
    // Leaving ends the hover and the tooltip with it.
    move(100, 90);
    frames();
    EXPECT_EQ(b->hoverTimer, 0);
    EXPECT_FALSE(b->tooltipShown());
}

TEST_F(ButtonTest, DisabledButtonShowsItsTooltip) {
    auto b = addButton(10, 10, square(), {}, "Skip level", true);
    move(12, 12);
    // 20 frames of delay and one more to show it.
    frames(21);
    EXPECT_TRUE(b->tooltipShown());
}

TEST_F(ButtonTest, TooltipBoxIsDrawnInScreenCoordinates) {
    scene->cameraX = 17;
    scene->cameraY = 5;
    // With the camera at (17, 5) the square starts at screen (3, 15) and lies behind the tooltip
    // box, so a pixel just past the box shows the button's tint.
    auto b = addButton(20, 20, square(100, 80), {}, "Reset");
    move(5, 17);  // scene (22, 22)
    frames(21);
    ASSERT_TRUE(b->tooltipShown());
    const int tw = b->tooltip()->textWidth(), th = b->tooltip()->textHeight();
    const Bitmap& s = game->screen;
    // The box starts 2 pixels below the pointer's screen position (5, 17), with no camera shift.
    // It has a one-pixel black border around a grey inside.
    EXPECT_EQ(s.get(5, 19), opaque(Main::BLACK));
    EXPECT_EQ(s.get(5 + tw - 2, 19 + th - 2), opaque(Main::BLACK));
    EXPECT_EQ(s.get(5 + 1, 19 + 1), opaque(Main::GREY));
    EXPECT_EQ(s.get(5 + tw - 3, 19 + th - 3), opaque(Main::GREY));
    // The box is one pixel short of the measured size on each axis.
    EXPECT_NE(s.get(5 + tw - 1, 19 + 1), opaque(Main::BLACK));
    EXPECT_NE(s.get(5 + tw - 1, 19 + 1), opaque(Main::GREY));
    // The text itself is drawn on the box.
    int ink = 0;
    // Starts one pixel inside the border and counts whatever is not grey, so no particular glyph
    // shape is required.
    for (int y = 19 + 2; y < 19 + th - 2; ++y)
        for (int x = 5 + 2; x < 5 + tw - 2; ++x)
            if (s.get(x, y) != opaque(Main::GREY)) ++ink;
    EXPECT_GT(ink, 0);
}

TEST_F(ButtonTest, TouchTooltipShowsOnTheThirdFrameAtTheCorner) {
    start(true);
    scene->cameraX = 8;
    scene->cameraY = 4;
    auto b = addButton(30, 20, square(12, 10), {}, "Undo");
    press(25, 20);  // scene (33, 24)
    frames();
    EXPECT_FALSE(b->tooltipShown());
    frames();
    EXPECT_FALSE(b->tooltipShown());
    // The corner is the button's far edge on the screen less 2 pixels: x is 30 - 8 + 12 - 2 = 32,
    // y is 20 - 4 + 10 - 2 = 24.
    EXPECT_EQ(b->tooltipPosition().x, 30 - 8 + 12 - 2);
    EXPECT_EQ(b->tooltipPosition().y, 20 - 4 + 10 - 2);
    frames();
    EXPECT_TRUE(b->tooltipShown());
    release(25, 20);
    frames();
    EXPECT_TRUE(b->tooltipShown()) << "still there in the lift frame";
    frames();
    EXPECT_FALSE(b->tooltipShown());
}

TEST_F(ButtonTest, TouchTooltipCornerOfAFixedButton) {
    start(true);
    scene->cameraX = 8;
    scene->cameraY = 4;
    auto b = addButton(30, 20, square(12, 10), {}, "Undo", false, true);
    // A fixed button is hit in screen coordinates, so this point needs no camera shift, and the
    // corner comes out at (40, 28) where a scrolling button gives (32, 24).
    press(33, 24);
    frames(2);
    EXPECT_EQ(b->tooltipPosition().x, 30 + 12 - 2);
    EXPECT_EQ(b->tooltipPosition().y, 20 + 10 - 2);
}

// Edge moves on a 120 by 100 screen. The pointer is placed relative to the
// tooltip's measured size so each case sits on its boundary.
struct EdgeCase {
    const char* name;
    bool touch;
    const char* text;
    int dx, dy;  // pointer = (W - tw + dx, H - th + dy - 2), or centre-left when dx is large
    // The moves expected: to the pointer's left, above it, or centred across the screen. A centred
    // case sets flip too, since centring is what follows a flip that runs off the left.
    bool flip, lift, centre;
};
void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }

class TooltipEdges : public GameTest, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(TooltipEdges, MovesOncePerHover) {
    const EdgeCase& c = GetParam();
    start(c.touch);
    const int W = game->width(), H = game->height();
    ASSERT_EQ(W, 120);
    ASSERT_EQ(H, 100);
    // The button fills the screen, so a desktop pointer hovers it wherever a case puts it.
    auto b = addButton(0, 0, square(W, H), {}, c.text);
    const int tw = b->tooltip()->textWidth(), th = b->tooltip()->textHeight();
    // Where the tooltip sits before any move.
    int tx = c.centre ? 40 : W - tw + c.dx;
    int ty = H - th + c.dy;
    // On the desktop the tooltip hangs 2 pixels below the pointer, hence ty - 2.
    double px = tx, py = ty - 2;
    if (c.touch) {
        // In touch mode it sits at the box corner: shape the box to put it there.
        b->setHitbox(tx + 2, ty + 2);
        px = py = 1;
    }
    if (c.touch)
        press(px, py);
    else
        move(px, py);
    // The delay depends on the mode, so it is asked for after start(); one frame more is the first
    // in which the tooltip shows.
    frames(Button::tooltipDelay() + 1);
    ASSERT_TRUE(b->tooltipShown());
    int ex = tx, ey = ty;
    if (c.flip) {
        // A flip goes left by the measured width plus 1, and 4 more for touch. With dx 1 on the
        // desktop, tx is 121 - tw and the result 120 - 2 * tw.
        ex -= tw + 1 + (c.touch ? 4 : 0);
        // A flip past the left edge centres the box instead, using its drawn width of tw - 1.
        if (ex < 0) ex = (W - (tw - 1)) / 2;
    }
    // With dy 1 on the desktop, ty is 101 - th and the lifted position 98 - 2 * th.
    if (c.lift) ey -= th + 3 + (c.touch ? 4 : 0);
    EXPECT_EQ(b->tooltipPosition().x, ex);
    EXPECT_EQ(b->tooltipPosition().y, ey);
    if (c.centre) {
        // These guard the case itself: from x 40 on a 120-pixel screen the measured width must be
        // 81 to 120, or a change of font would leave the centring untested.
        ASSERT_GE(tx + tw - 1, W) << "the text must be wide enough to flip off the left";
        ASSERT_LT(tw - 1, W) << "and still fit on the screen";
        EXPECT_EQ(ex, (W - (tw - 1)) / 2);
    }
    frames(5);
    EXPECT_EQ(b->tooltipPosition().x, ex) << "no second move";
    EXPECT_EQ(b->tooltipPosition().y, ey);
    // The box's top left pixel is border, so black here shows it is drawn where the position says.
    EXPECT_EQ(game->screen.get(ex, ey), opaque(Main::BLACK));
}

// The right-edge cases keep 10 pixels clear of the bottom and the bottom ones 30 clear of the
// right, so each tests one move; the corner case takes both.
INSTANTIATE_TEST_SUITE_P(
    Edges, TooltipEdges,
    ::testing::Values(
        // tx + tw - 1 == W - 1 stays; == W flips.
        EdgeCase{"FitsRight", false, "Undo", 0, -10, false, false, false},
        EdgeCase{"FlipsAtRightEdge", false, "Undo", 1, -10, true, false, false},
        EdgeCase{"FlipsFarRight", false, "Skip level", 8, -10, true, false, false},
        EdgeCase{"TouchFlipsFurther", true, "Undo", 1, -10, true, false, false},
        EdgeCase{"CentredWhenFlippedOffLeft", false, "A rather long tip", 0,
                 -10, true, false, true},
        // ty + th - 1 == H - 1 stays; == H lifts.
        EdgeCase{"FitsBottom", false, "Redo", -30, 0, false, false, false},
        EdgeCase{"LiftsAtBottom", false, "Redo", -30, 1, false, true, false},
        EdgeCase{"TouchLiftsFurther", true, "Redo", -30, 1, false, true, false},
        EdgeCase{"FlipsAndLiftsInTheCorner", false, "Mute", 3, 2, true, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Dump.

TEST_F(ButtonTest, DumpListsButtonsInSceneOrderAndTheCursor) {
    scene->add(std::make_shared<Probe>());  // not a button: left out
    auto a = addButton(3, 4, Button::UNDO, [] {}, "Undo", false, true, 1);
    auto b = addButton(50, 60, std::string("Play"), {}, "", true);
    move(5, 5);
    // The pointer rests on the first button only, and 21 frames bring up its tooltip, so one dump
    // holds a hovered button and a disabled one.
    frames(21);
    nlohmann::json d = dump::state(*game);
    ASSERT_TRUE(d.contains("buttons"));
    ASSERT_EQ(d["buttons"].size(), 2u);
    const auto& ja = d["buttons"][0];
    EXPECT_EQ(ja["icon"], "UNDO");
    EXPECT_EQ(ja["caption"], "");
    EXPECT_EQ(ja["x"], 3);
    EXPECT_EQ(ja["y"], 4);
    EXPECT_EQ(ja["w"], a->width);
    EXPECT_EQ(ja["h"], a->height);
    EXPECT_EQ(ja["layer"], -6);
    EXPECT_EQ(ja["disabled"], false);
    EXPECT_EQ(ja["visible"], true);
    EXPECT_EQ(ja["noCamera"], true);
    EXPECT_EQ(ja["tooltip"], "Undo");
    EXPECT_EQ(ja["tooltipShown"], true);
    // Tints are dumped as "#" and six upper-case hex digits: the hover pink here, the disabled
    // grey for the second button.
    EXPECT_EQ(ja["tint"], "#FF3366");
    const auto& jb = d["buttons"][1];
    EXPECT_EQ(jb["caption"], "Play");
    EXPECT_EQ(jb["icon"], "");
    EXPECT_EQ(jb["disabled"], true);
    EXPECT_EQ(jb["tooltip"], "");
    EXPECT_EQ(jb["tooltipShown"], false);
    EXPECT_EQ(jb["tint"], "#787878");
    EXPECT_EQ(d["cursor"], "button");
}

}  // namespace
}  // namespace vessamire::testing
