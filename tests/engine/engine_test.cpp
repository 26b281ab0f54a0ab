/*
 * Runs an engine against a fake host and checks how frames, scene changes, input and ownership
 * behave. The engine tests share one string log: a recording scene appends a line whenever it
 * begins, updates, renders or ends, so a single comparison covers both which calls came and their
 * order. Events go in through the host's queue, to arrive while a frame pumps, or straight through
 * the engine's deliver calls. The input tests need no engine; they step an Input by hand and must
 * clear its frame flags themselves. The last tests watch weak pointers to see when scenes and
 * tween captures are let go.
 */
#include "engine/engine.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "fake_host.h"

namespace vessamire {
namespace {

// A scene that logs its life and what Input shows it during update.
class LogWorld : public World {
public:
    // In the initialisers the bare names on the right are the parameters, which hide the members,
    // so the move empties the argument and not the member. The log is borrowed and must outlive
    // the scene.
    LogWorld(std::string name, std::vector<std::string>* log) : name(std::move(name)), log(log) {}
    void begin() override { log->push_back(name + ".begin"); }
    void end() override {
        log->push_back(name + ".end");
        World::end();
    }
    void update() override {
        Input& in = Engine::instance()->input;
        // Logged before onUpdate runs, so the scene's own line comes ahead of whatever the
        // callback logs or asks for. The flags are read now because they last for one frame only.
        log->push_back(name + ".update" + (in.mousePressed ? " pressed" : "") + (in.anyKeyPressed() ? " key" : ""));
        if (onUpdate) onUpdate();
        World::update();
    }
    void render(Bitmap& target) override {
        log->push_back(name + ".render");
        World::render(target);
    }
    std::string name;
    std::vector<std::string>* log;
    // Empty unless a test sets it, hence the check before the call, since calling an empty
    // std::function throws. The callbacks set here capture test locals by reference, so no frame
    // may run once the test body has returned.
    std::function<void()> onUpdate;
};

class EngineTest : public ::testing::Test {
protected:
    std::shared_ptr<LogWorld> scene(const std::string& name) { return std::make_shared<LogWorld>(name, &log); }
    std::vector<std::string> log;  // before the engine: its destructor still ends the world
    // Declared ahead of the engine that is built on it: members are destroyed in reverse order, so
    // the host is still there while the engine shuts down.
    test::FakeHost host;
    Engine engine{host, 20, 10, 3};
};

TEST_F(EngineTest, ConstructionSetsInstanceAndScreen) {
    EXPECT_EQ(Engine::instance(), &engine);
    EXPECT_EQ(engine.width(), 20);
    EXPECT_EQ(engine.height(), 10);
    EXPECT_EQ(engine.scale(), 3);
    EXPECT_EQ(engine.screen.get(0, 0), 0xFF202020u);
    EXPECT_EQ(engine.screen.get(19, 9), 0xFF202020u);
}

// The press is queued, not delivered, so it reaches the engine inside frame(). That the same
// frame's update logs "pressed" shows that pumping comes first. The second frame logs a plain
// update although the button is still down, because the press flag was cleared in between.
TEST_F(EngineTest, OneFrameInOrder) {
    auto a = scene("a");
    engine.switchNow(a);
    log.clear();
    engine.input.cursor = "button";
    host.queue([](Engine& e) {
        MouseEvent m;
        m.x = 4;
        m.y = 5;
        e.deliverMouseDown(m);
    });
    engine.frame();
    EXPECT_EQ(host.calls, (std::vector<std::string>{"pump", "cursor", "present"}));
    EXPECT_EQ(log, (std::vector<std::string>{"a.update pressed", "a.render"}));
    EXPECT_EQ(engine.frameCount(), 1);
    EXPECT_FALSE(engine.input.mousePressed);  // cleared after update
    EXPECT_TRUE(engine.input.mouseDown);
    EXPECT_EQ(host.cursor, "button");
    EXPECT_EQ(host.lastScale, 3);
    EXPECT_EQ(host.lastPresented.width(), 20);
    log.clear();
    engine.frame();
    EXPECT_EQ(log, (std::vector<std::string>{"a.update", "a.render"}));
}

TEST_F(EngineTest, SwitchTakesEffectAfterTheFramesUpdate) {
    auto a = scene("a");
    auto b = scene("b");
    auto c = scene("c");
    engine.switchNow(a);
    int aTween = 0;
    // Needs two ticks. Scene a gets one in the first frame, before its update asks for the switch,
    // and none in the two frames after it, so the count stays 0.
    a->tweens.alarm(2, [&] { ++aTween; });
    a->onUpdate = [&] {
        engine.setWorld(b);
        engine.setWorld(c);  // the last request wins
        EXPECT_EQ(engine.world(), a);
    };
    log.clear();
    engine.frame();
    EXPECT_EQ(engine.world(), c);
    EXPECT_EQ(engine.pendingWorld(), nullptr);
    // Scene b is absent altogether: a request that is replaced before the switch neither begins
    // nor ends its world. The new scene renders in the frame of the switch but gets its first
    // update in the next one.
    EXPECT_EQ(log, (std::vector<std::string>{"a.update", "a.end", "c.begin", "c.render"}));
    a->onUpdate = nullptr;
    log.clear();
    engine.frame();
    engine.frame();
    EXPECT_EQ(log, (std::vector<std::string>{"c.update", "c.render", "c.update", "c.render"}));
    EXPECT_EQ(aTween, 0);  // the old world's tween no longer runs
}

TEST_F(EngineTest, SwitchAskedByAListenerWaitsForTheUpdate) {
    auto a = scene("a");
    auto b = scene("b");
    engine.switchNow(a);
    // The listener runs while events are pumped, ahead of the update, so the request has to wait
    // through a's whole update. It leaves the key unconsumed, which is why a still logs "key".
    engine.keyDownListeners.add([&](KeyEvent& e) {
        if (e.code == Key::Escape) engine.setWorld(b);
    });
    host.queue([](Engine& e) {
        KeyEvent k;
        k.code = Key::Escape;
        e.deliverKeyDown(k);
    });
    log.clear();
    engine.frame();
    // The press is seen by the old scene, never by the new one.
    EXPECT_EQ(log, (std::vector<std::string>{"a.update key", "a.end", "b.begin", "b.render"}));
    log.clear();
    engine.frame();
    EXPECT_EQ(log, (std::vector<std::string>{"b.update", "b.render"}));
}

// Switching to the scene already in place must log nothing; an end followed by a begin would tear
// down a running scene and build it again.
TEST_F(EngineTest, SwitchToTheCurrentWorldKeepsIt) {
    auto a = scene("a");
    engine.switchNow(a);
    log.clear();
    engine.switchNow(a);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(engine.world(), a);
}

TEST_F(EngineTest, EntitiesAddedInBeginAreInBeforeTheFirstUpdate) {
    struct Builder : LogWorld {
        using LogWorld::LogWorld;
        void begin() override {
            LogWorld::begin();
            auto e = add(std::make_shared<Entity>());
            e->type = "thing";
        }
    };
    auto w = std::make_shared<Builder>("w", &log);
    // No update runs in this test, so the lookup can succeed only if the switch itself takes in
    // the entities that begin() added.
    engine.switchNow(w);
    EXPECT_NE(w->typeFirst("thing"), nullptr);
}

TEST_F(EngineTest, UpdateOrderGameTweensThenWorldTweensThenWorld) {
    auto a = scene("a");
    engine.switchNow(a);
    engine.tweens.alarm(1, [&] { log.push_back("game tween"); });
    a->tweens.alarm(1, [&] { log.push_back("world tween"); });
    log.clear();
    engine.update();
    EXPECT_EQ(log, (std::vector<std::string>{"game tween", "world tween", "a.update"}));
    // An inactive world stops its tweens along with its update: the new alarm is due on the very
    // next tick, yet nothing is logged. The game alarm is silent too, as it fired once in the
    // update before.
    a->active = false;
    a->tweens.alarm(1, [&] { log.push_back("paused"); });
    log.clear();
    engine.update();
    EXPECT_TRUE(log.empty());
}

TEST_F(EngineTest, PendingEntitiesOfAFrameAreInByTheEnd) {
    auto a = scene("a");
    engine.switchNow(a);
    a->onUpdate = [&] { a->add(std::make_shared<Entity>()); };
    engine.update();
    EXPECT_EQ(a->count(), 1u);
}

TEST_F(EngineTest, RenderClearsDrawsWorldThenOverlay) {
    auto a = scene("a");
    auto e = a->add(std::make_shared<Entity>(1, 1, std::make_shared<RectGraphic>(3, 3, 0xFF0000)));
    engine.switchNow(a);
    // The entity covers x 1 to 3 and y 1 to 3 in the world; the camera moves it to x 0 to 2 on
    // screen. So (2,2) is red, while (3,3), which would be red without the camera, shows the
    // background. The overlay's green stays at (0,0).
    a->cameraX = 1;  // the overlay ignores the camera
    engine.overlay.push_back(std::make_shared<RectGraphic>(2, 2, 0x00FF00));
    engine.backgroundColor = 0x102030;
    engine.render();
    EXPECT_EQ(engine.screen.get(0, 0), 0xFF00FF00u);
    EXPECT_EQ(engine.screen.get(2, 2), 0xFFFF0000u);
    EXPECT_EQ(engine.screen.get(3, 3), 0xFF102030u);
    EXPECT_EQ(engine.screen.get(19, 9), 0xFF102030u);
    a->visible = false;
    engine.render();
    EXPECT_EQ(engine.screen.get(2, 2), 0xFF102030u);
}

TEST_F(EngineTest, SceneMouseIsScreenMousePlusCamera) {
    auto a = scene("a");
    engine.switchNow(a);
    engine.deliverMouseMove(7, 3);
    // The camera is set after the mouse has moved, so the scene position must be worked out when
    // asked for: 7 + 100 = 107 across and 3 - 2 = 1 down.
    a->cameraX = 100;
    a->cameraY = -2;
    EXPECT_DOUBLE_EQ(a->mouseX(), 107);
    EXPECT_DOUBLE_EQ(a->mouseY(), 1);
}

TEST_F(EngineTest, ListenersRunInOrderUntilConsumed) {
    std::vector<std::string> heard;
    engine.keyDownListeners.add([&](KeyEvent& e) { heard.push_back("first " + keyName(e.code)); });
    // The returned id is what remove() takes later. This listener consumes M alone, so M stops
    // here and never reaches the third, while R would pass through it.
    int second = engine.keyDownListeners.add([&](KeyEvent& e) {
        heard.push_back("second");
        e.consumed = e.code == 'M';
    });
    engine.keyDownListeners.add([&](KeyEvent&) { heard.push_back("third"); });
    KeyEvent m{'M'};
    engine.deliverKeyDown(m);
    EXPECT_TRUE(m.consumed);
    EXPECT_EQ(heard, (std::vector<std::string>{"first M", "second"}));
    // A consumed key is the listener's alone: polling does not see it, pressed or held.
    EXPECT_FALSE(engine.input.pressed('M'));
    EXPECT_FALSE(engine.input.check('M'));
    engine.keyDownListeners.remove(second);
    heard.clear();
    KeyEvent r{'R'};
    engine.deliverKeyDown(r);
    EXPECT_EQ(heard, (std::vector<std::string>{"first R", "third"}));
    EXPECT_TRUE(engine.input.pressed('R'));

    std::vector<double> clicks;
    engine.mouseDownListeners.add([&](MouseEvent& e) { clicks.push_back(e.x); });
    MouseEvent down;
    down.x = 9;
    down.y = 4;
    engine.deliverMouseDown(down);
    EXPECT_EQ(clicks, std::vector<double>{9});
    EXPECT_DOUBLE_EQ(engine.input.mouseY, 4);
    EXPECT_TRUE(engine.input.mousePressed);
    engine.input.clearFrame();
    // Releases the button and clears the flags of the first click, so that the checks after the
    // consumed press see only what that press did.
    engine.deliverMouseUp(9, 4);
    engine.input.clearFrame();
    // A consumed press moves the pointer but is neither pressed nor held.
    engine.mouseDownListeners.add([&](MouseEvent& e) { e.consumed = true; });
    MouseEvent taken;
    taken.x = 3;
    taken.y = 5;
    engine.deliverMouseDown(taken);
    EXPECT_DOUBLE_EQ(engine.input.mouseX, 3);
    EXPECT_FALSE(engine.input.mousePressed);
    EXPECT_FALSE(engine.input.mouseDown);

    bool focus = true;
    engine.focusListeners.add([&](FocusEvent& e) { focus = e.gained; });
    engine.deliverFocus(false);
    EXPECT_FALSE(focus);
    EXPECT_FALSE(engine.input.mouseDown);
    EXPECT_FALSE(engine.input.check('M'));
}

TEST(InputTest, PressHoldReleaseAcrossFrames) {
    Input in;
    in.mouseDownEvent();
    EXPECT_TRUE(in.mousePressed);
    EXPECT_TRUE(in.mouseDown);
    in.clearFrame();
    EXPECT_FALSE(in.mousePressed);
    EXPECT_TRUE(in.mouseDown);
    in.mouseUpEvent();
    EXPECT_TRUE(in.mouseReleased);
    EXPECT_FALSE(in.mouseDown);
    in.clearFrame();
    EXPECT_FALSE(in.mouseReleased);

    in.keyDownEvent('A');
    in.keyDownEvent('A');  // auto-repeat
    EXPECT_TRUE(in.pressed('A'));
    EXPECT_TRUE(in.check('A'));
    EXPECT_TRUE(in.anyKeyPressed());
    EXPECT_EQ(in.lastKey, 'A');
    in.clearFrame();
    EXPECT_FALSE(in.pressed('A'));
    EXPECT_FALSE(in.anyKeyPressed());
    EXPECT_TRUE(in.check('A'));
    in.keyDownEvent('A');  // still held: not a new press
    EXPECT_FALSE(in.pressed('A'));
    in.keyUpEvent('A');
    EXPECT_TRUE(in.released('A'));
    EXPECT_FALSE(in.check('A'));
    in.keyUpEvent('B');  // never went down
    EXPECT_FALSE(in.released('B'));
    in.clearFrame();
    EXPECT_FALSE(in.released('A'));
}

// One frame of pad input as the engine runs it: events, the pad's step, the
// frame's polling, the flags cleared. Returns the directions that moved.
std::string padFrame(Input& in, const std::function<void()>& events = {}) {
    // The default argument is an empty function, which must not be called; a frame without events
    // just steps the pad.
    if (events) events();
    // Must follow the events and precede the polling: the step is what turns held buttons and
    // stick tilt into the moves padMoved() reports. Clearing comes last, or the moves would be
    // gone before they were read.
    in.stepPad();
    std::string moved;
    // The first entry alone spells out std::pair; the list's type is deduced from it and the bare
    // braces convert to it. Letters are gathered in this order, so several moves would read U, D,
    // L, R.
    for (auto [d, c] : {std::pair{Direction::Up, 'U'}, {Direction::Down, 'D'}, {Direction::Left, 'L'}, {Direction::Right, 'R'}})
        if (in.padMoved(d)) moved += c;
    in.clearFrame();
    return moved;
}

TEST(PadInput, ButtonsPressHoldAndRelease) {
    Input in;
    in.padButtonEvent(PadButton::A, true);
    EXPECT_TRUE(in.padPressed(PadButton::A));
    EXPECT_TRUE(in.padHeld(PadButton::A));
    EXPECT_TRUE(in.anyPadPressed());
    EXPECT_FALSE(in.anyKeyPressed());  // a pad is not a key
    in.clearFrame();
    EXPECT_FALSE(in.padPressed(PadButton::A));
    EXPECT_TRUE(in.padHeld(PadButton::A));
    in.padButtonEvent(PadButton::A, true);  // again while held: no new press
    EXPECT_FALSE(in.padPressed(PadButton::A));
    in.padButtonEvent(PadButton::A, false);
    EXPECT_TRUE(in.padReleased(PadButton::A));
    EXPECT_FALSE(in.padHeld(PadButton::A));
    in.padButtonEvent(PadButton::B, false);  // never went down
    EXPECT_FALSE(in.padReleased(PadButton::B));

    // Down and up before one frame: still a press, and the d-pad still moves once.
    in.clearFrame();
    EXPECT_EQ(padFrame(in, [&] {
                  in.padButtonEvent(PadButton::DpadLeft, true);
                  in.padButtonEvent(PadButton::DpadLeft, false);
              }),
              "L");
    EXPECT_EQ(padFrame(in), "");

    // Focus lost: nothing stays held, the stick rests.
    in.padButtonEvent(PadButton::X, true);
    in.padAxisEvent(PadAxis::LeftX, 1);
    in.releaseAll();
    EXPECT_FALSE(in.padHeld(PadButton::X));
    EXPECT_EQ(in.padAxis(PadAxis::LeftX), 0);
    EXPECT_EQ(padFrame(in), "");
}

TEST(PadInput, StickDeadZoneAndScale) {
    struct Case {
        double raw, seen;
    };
    const double z = Input::kDeadZone;
    // Past the dead zone z the travel is stretched to run from 0 to 1: halfway, at (1 + z) / 2,
    // the reading is ((1 + z) / 2 - z) / (1 - z) = 0.5. Values beyond 1 are clamped, and NaN reads
    // as rest.
    const Case cases[] = {{0, 0}, {z, 0}, {-z, 0}, {1, 1}, {-1, -1}, {(1 + z) / 2, 0.5}, {-(1 + z) / 2, -0.5},
                          {7, 1}, {-7, -1}, {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (auto c : cases) {
        Input in;
        in.padAxisEvent(PadAxis::LeftY, c.raw);
        EXPECT_DOUBLE_EQ(in.padAxis(PadAxis::LeftY), c.seen) << c.raw;
        EXPECT_EQ(in.padAxis(PadAxis::LeftX), 0) << c.raw;
    }
}

TEST(PadInput, HeldDirectionsRepeatAfterAPause) {
    Input in;
    // Frames on which a direction held from frame 0 moves.
    auto movesWhileHeld = [&](const std::function<void()>& push, char d, int frames) {
        std::vector<int> at;
        for (int f = 0; f < frames; ++f)
            if (padFrame(in, f == 0 ? push : nullptr).find(d) != std::string::npos) at.push_back(f);
        return at;
    };
    const int p = Input::kRepeatDelay, e = Input::kRepeatEvery;
    // The push moves at once, then again after the delay p, then every e frames. The runs last p +
    // 2 * e + 1 frames because counting starts at 0, so the third repeat falls on the very last
    // frame.
    const std::vector<int> expected{0, p, p + e, p + 2 * e};
    EXPECT_EQ(movesWhileHeld([&] { in.padButtonEvent(PadButton::DpadDown, true); }, 'D', p + 2 * e + 1), expected);
    // All runs share one Input, so the d-pad must be let go before the stick is tried; otherwise
    // the old hold would carry into the next count.
    padFrame(in, [&] { in.padButtonEvent(PadButton::DpadDown, false); });
    EXPECT_EQ(movesWhileHeld([&] { in.padAxisEvent(PadAxis::LeftX, -0.9); }, 'L', p + 2 * e + 1), expected);

    // The stick: the stronger axis wins; a tilt between let-go and push keeps a push
    // going but starts none; below let-go it ends.
    struct Step {
        double x, y;
        const char* moved;
    };
    // Each step is one frame and starts from the state the last one left. From rest 0.45 moves
    // nothing, but 0.6 does. At (0.6, 0.7) the larger y wins and gives D; the next frame's -0.5
    // gives U straight away, as a change of direction needs no rest between.
    const Step steps[] = {
        {0, 0, ""},       {0.45, 0, ""},  {0.6, 0, "R"},  {0.4, 0, ""},  {0.3, 0, ""}, {0.45, 0, ""},
        {0.6, 0.7, "D"},  {0, -0.5, "U"}, {0, 0.2, ""},   {-1, 0.99, "L"},
    };
    padFrame(in, [&] { in.padAxisEvent(PadAxis::LeftX, 0); });
    for (const Step& st : steps) {
        std::string moved = padFrame(in, [&] {
            in.padAxisEvent(PadAxis::LeftX, st.x);
            in.padAxisEvent(PadAxis::LeftY, st.y);
        });
        EXPECT_EQ(moved, st.moved) << st.x << ", " << st.y;
    }
    // Still held at 0.4 after a push: no new move, but the hold carries on (it repeats later).
    padFrame(in, [&] { in.padAxisEvent(PadAxis::LeftY, 0); in.padAxisEvent(PadAxis::LeftX, 0.6); });
    int repeats = 0;
    // The push at 0.6 was frame 0, so in frames 1 to p the one repeat falls on frame p. Had the
    // drop to 0.4 ended the hold, there would be none.
    for (int f = 1; f <= p; ++f) repeats += padFrame(in, [&] { in.padAxisEvent(PadAxis::LeftX, 0.4); }) == "R";
    EXPECT_EQ(repeats, 1);
}

TEST(PadInput, NamesAreSdlsGameControllerNames) {
    const char* buttons[] = {"a", "b", "x", "y", "back", "start", "dpup", "dpdown", "dpleft", "dpright"};
    for (const char* n : buttons) {
        auto b = padButtonFromName(n);
        // Asserted rather than expected, because the next line dereferences the optional.
        ASSERT_TRUE(b) << n;
        EXPECT_STREQ(padButtonName(*b), n);
    }
    // Names are matched by exact case, buttons and axes are looked up separately, and the right
    // stick has no axis here. Each miss gives nullopt.
    EXPECT_EQ(padButtonFromName("A"), std::nullopt);
    EXPECT_EQ(padButtonFromName("leftx"), std::nullopt);
    EXPECT_EQ(padAxisFromName("leftx"), PadAxis::LeftX);
    EXPECT_EQ(padAxisFromName("lefty"), PadAxis::LeftY);
    EXPECT_EQ(padAxisFromName("rightx"), std::nullopt);
}

TEST_F(EngineTest, PadEventsReachInputAndHeldDirectionsStepOncePerFrame) {
    auto a = scene("a");
    engine.switchNow(a);
    std::vector<bool> moved;
    a->onUpdate = [&] { moved.push_back(engine.input.padMoved(Direction::Right)); };
    host.queue([](Engine& e) { e.deliverPadButton(PadButton::DpadRight, true); });
    // Runs frame 0 to frame kRepeatDelay, so exactly the first and the last may move: the press
    // itself and its first repeat. An engine that stepped the pad twice a frame would repeat too
    // early.
    for (int f = 0; f < Input::kRepeatDelay + 1; ++f) engine.frame();
    std::vector<bool> expected(Input::kRepeatDelay + 1, false);
    expected.front() = expected.back() = true;
    EXPECT_EQ(moved, expected);
    host.queue([](Engine& e) { e.deliverPadAxis(PadAxis::LeftX, -1); });
    engine.frame();
    EXPECT_DOUBLE_EQ(engine.input.padAxis(PadAxis::LeftX), -1);
}

TEST(KeyNames, LookUpBothWays) {
    struct Case {
        const char* name;
        int code;
    };
    const Case cases[] = {
        {"Escape", Key::Escape}, {"Space", Key::Space}, {"Backspace", Key::Backspace}, {"Enter", Key::Enter},
        {"Shift", Key::Shift},   {"Control", Key::Control}, {"Left", Key::Left}, {"Right", Key::Right},
        {"Up", Key::Up},         {"Down", Key::Down},   {"A", 'A'},  {"Z", 'Z'}, {"0", '0'}, {"9", '9'},
        {"F1", Key::F1},         {"F12", Key::F12},     {"Delete", Key::Delete}, {"Tab", Key::Tab},
    };
    for (auto c : cases) {
        EXPECT_EQ(keyFromName(c.name), c.code) << c.name;
        EXPECT_EQ(keyName(c.code), c.name) << c.name;
    }
    // Lookup by name ignores case and accepts "ctrl" for Control, so these need not come back in
    // the same spelling. An unknown name gives 0, and keyName(0) is empty in turn.
    const Case loose[] = {
        {"escape", Key::Escape}, {"ESCAPE", Key::Escape}, {"r", 'R'}, {"f5", Key::F5}, {"ctrl", Key::Control},
        {"", 0},                 {"F13", 0},              {"F0", 0},  {"F01", 0},      {"Nope", 0},
        {"AB", 0},               {"-", 0},
    };
    for (auto c : loose) EXPECT_EQ(keyFromName(c.name), c.code) << '"' << c.name << '"';
    EXPECT_EQ(keyName(0), "");
    EXPECT_EQ(keyName(999), "");
}

TEST(EngineOwnership, GameWideTweenOutlivesTheSceneThatStartedIt) {
    test::FakeHost host;
    std::weak_ptr<World> watch;
    {
        Engine engine(host, 10, 10, 1);
        auto first = std::make_shared<World>();
        engine.switchNow(first);
        auto panel = std::make_shared<RectGraphic>(1, 1, 0);
        panel->alpha = 0;
        // Started by the first scene, it keeps what it animates alive after the switch.
        engine.tweens.tween([panel](double v) { panel->alpha = v; }, 0, 1, 3);
        watch = first;
        engine.switchNow(std::make_shared<World>());
        first.reset();
        EXPECT_TRUE(watch.expired());
        std::weak_ptr<RectGraphic> p = panel;
        panel.reset();
        engine.frame();
        engine.frame();
        EXPECT_FALSE(p.expired());
        EXPECT_DOUBLE_EQ(p.lock()->alpha, 2.0 / 3);
        engine.frame();
        EXPECT_TRUE(p.expired());  // dropped when it ended
    }
    EXPECT_EQ(Engine::instance(), nullptr);
}

TEST(EngineOwnership, DestroyingTheEngineEndsItsWorlds) {
    test::FakeHost host;
    std::weak_ptr<World> current, pending;
    {
        Engine engine(host, 10, 10, 1);
        auto a = std::make_shared<World>();
        auto e = a->add(std::make_shared<Entity>());
        // The world owns the entity, the entity its tweens, and the alarm's capture the world
        // again. The test's own pointers are gone before the engine is destroyed, so the engine's
        // shutdown has to break this ring.
        e->tweens.alarm(10, [a] {});  // a cycle only end() breaks
        engine.switchNow(a);
        auto b = std::make_shared<World>();
        b->tweens.alarm(10, [b] {});
        // Only requested, never begun: b is still pending when the engine goes, and its own cycle
        // must be broken all the same.
        engine.setWorld(b);
        current = a;
        pending = b;
    }
    EXPECT_TRUE(current.expired());
    EXPECT_TRUE(pending.expired());
}

}  // namespace
}  // namespace vessamire
