/*
 * Queues adds and removes on a World, applies them with updateLists(), then compares what the
 * world lists, finds and draws, and which callbacks ran, with what is expected. Probe entities and
 * Marker graphics append a line to a vector owned by the test, so a single comparison checks both
 * which callbacks ran and their order. An add or remove shows in the lists only after
 * updateLists(), so tests call it before they look, render or update. The later tests follow
 * ownership: what end(), a world's destruction or a move to another world does to entities and
 * tweens that point at each other.
 */
#include "engine/world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace vessamire {
namespace {

// An entity that writes what happens to it into a shared log.
class Probe : public Entity {
public:
    // The log is borrowed, so the vector must live as long as callbacks can still arrive.
    Probe(std::string name, std::vector<std::string>* log, double x = 0, double y = 0)
        : Entity(x, y), name(std::move(name)), log(log) {}
    // The suffix appears when world() is still null. Comparing the log with a plain "a.added"
    // therefore also proves that the world pointer was set before added() ran.
    void added() override {
        log->push_back(name + ".added" + (world() ? "" : " without world"));
    }
    void removed() override { log->push_back(name + ".removed"); }
    void update() override { log->push_back(name + ".update"); }
    std::string name;
    std::vector<std::string>* log;
};

class Marker : public Graphic {
public:
    Marker(std::string name, std::vector<std::string>* log, Pixel colour) : name(std::move(name)), log(log), colour(colour) {}
    void update() override { log->push_back(name + ".graphic"); }
    // Draws a 2 by 2 square at the place screenPoint() gives. The casts drop the fraction, so
    // fractional positions land on the pixel towards zero.
    void render(Bitmap& target, Point at, Point camera) override {
        log->push_back(name + ".render");
        Point p = screenPoint(at, camera);
        target.fillRect(static_cast<int>(p.x), static_cast<int>(p.y), 2, 2, colour);
    }
    std::string name;
    std::vector<std::string>* log;
    Pixel colour;
};

class WorldTest : public ::testing::Test {
protected:
    std::shared_ptr<Probe> probe(const std::string& name, double x = 0, double y = 0) {
        return std::make_shared<Probe>(name, &log, x, y);
    }
    // Names in draw order, back to front. The static_cast is valid only while the fixture's world
    // holds nothing but Probe entities.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (Entity* e : world.drawOrder()) out.push_back(static_cast<Probe*>(e)->name);
        return out;
    }
    World world;
    std::vector<std::string> log;
};

TEST_F(WorldTest, AddIsPendingUntilUpdateLists) {
    // add() hands the entity back at once, so type, layer and graphic can be set while it is still
    // pending. The type given here is the one the look-up finds after updateLists().
    auto a = world.add(probe("a"));
    a->type = "cog";
    EXPECT_EQ(world.count(), 0u);
    EXPECT_EQ(a->world(), nullptr);
    EXPECT_EQ(world.typeFirst("cog"), nullptr);  // look-ups see only what is in
    EXPECT_TRUE(log.empty());
    world.updateLists();
    EXPECT_EQ(world.count(), 1u);
    EXPECT_EQ(a->world(), &world);
    EXPECT_EQ(world.typeFirst("cog"), a.get());
    EXPECT_EQ(log, (std::vector<std::string>{"a.added"}));
}

TEST_F(WorldTest, RemoveIsPendingUntilUpdateLists) {
    auto a = world.add(probe("a"));
    world.updateLists();
    // The removal is only noted: until updateLists() the entity is still counted and still points
    // at its world.
    world.remove(a.get());
    EXPECT_EQ(world.count(), 1u);
    EXPECT_EQ(a->world(), &world);
    world.updateLists();
    EXPECT_EQ(world.count(), 0u);
    EXPECT_EQ(a->world(), nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"a.added", "a.removed"}));
}

// Runs short sequences of add, remove and removeAll before a single updateLists(). Later requests
// build on earlier ones: removing and re-adding `a` gives both a.removed and a.added, while a
// pending add of `b` that is cancelled, by remove() or removeAll(), gives no callback at all.
TEST_F(WorldTest, PendingChangeSequences) {
    struct Case {
        const char* what;
        // Gets the world, then `a`, then `b`; a case leaves the parameter it does not need
        // unnamed.
        std::function<void(World&, std::shared_ptr<Probe>, std::shared_ptr<Probe>)> act;
        std::vector<std::string> inWorld;  // after updateLists, in list order
        // Callbacks made after the setup, in order. An empty list means that the sequence must go
        // unnoticed by both entities.
        std::vector<std::string> calls;
    };
    // `a` is already in the world when each case starts; `b` is not.
    const Case cases[] = {
        {"add twice stays once", [](World& w, auto, auto b) { w.add(b); w.add(b); }, {"a", "b"}, {"b.added"}},
        {"adding what is in changes nothing", [](World& w, auto a, auto) { w.add(a); }, {"a"}, {}},
        {"remove a pending add cancels it", [](World& w, auto, auto b) { w.add(b); w.remove(b.get()); }, {"a"}, {}},
        {"remove then add again comes back", [](World& w, auto a, auto) { w.remove(a.get()); w.add(a); },
         {"a"}, {"a.removed", "a.added"}},
        {"add then remove of a present one removes it", [](World& w, auto a, auto) { w.add(a); w.remove(a.get()); },
         {}, {"a.removed"}},
        {"remove what is not in changes nothing", [](World& w, auto, auto b) { w.remove(b.get()); w.remove(nullptr); },
         {"a"}, {}},
        {"removeAll takes pending adds too", [](World& w, auto, auto b) { w.add(b); w.removeAll(); }, {},
         {"a.removed"}},
        {"adds after removeAll happen", [](World& w, auto, auto b) { w.removeAll(); w.add(b); }, {"b"},
         {"a.removed", "b.added"}},
        {"removeAll then re-add the same", [](World& w, auto a, auto) { w.removeAll(); w.add(a); }, {"a"},
         {"a.removed", "a.added"}},
    };
    for (const auto& c : cases) {
        World w;
        std::vector<std::string> calls;
        auto a = std::make_shared<Probe>("a", &calls);
        auto b = std::make_shared<Probe>("b", &calls);
        w.add(a);
        w.updateLists();
        // Drops the a.added of the setup, so that calls holds only what the case itself causes.
        calls.clear();
        c.act(w, a, b);
        w.updateLists();
        std::vector<std::string> in;
        for (auto& e : w.entities()) in.push_back(static_cast<Probe*>(e.get())->name);
        EXPECT_EQ(in, c.inWorld) << c.what;
        EXPECT_EQ(calls, c.calls) << c.what;
        for (auto& e : w.entities()) EXPECT_EQ(e->world(), &w) << c.what;
        // A `b` that did not end up in the world must not point at it either, even when it was
        // pending for a while.
        if (std::find(c.inWorld.begin(), c.inWorld.end(), "b") == c.inWorld.end()) {
            EXPECT_EQ(b->world(), nullptr) << c.what;
        }
        // Locals are destroyed in reverse order, so calls goes before w. Ending the world here
        // delivers the last removed() calls while the vector still exists.
        w.end();
    }
}

// An add made inside added() lands in the queue while updateLists() is working through it. One
// call must carry on until such additions are in as well, so the count is 2 and not 1.
TEST_F(WorldTest, ChangesQueuedByAddedTakeEffectInTheSameCall) {
    struct Spawner : Probe {
        using Probe::Probe;
        std::shared_ptr<Probe> child;
        void added() override {
            Probe::added();
            // world() can be used here because it is set before added() is called.
            world()->add(child);
        }
    };
    auto s = std::make_shared<Spawner>("s", &log);
    s->child = probe("child");
    world.add(s);
    world.updateLists();
    EXPECT_EQ(world.count(), 2u);
    EXPECT_EQ(log, (std::vector<std::string>{"s.added", "child.added"}));
    world.end();
}

TEST_F(WorldTest, DrawOrderByLayerThenInsertion) {
    auto a = world.add(probe("a"));
    auto b = world.add(probe("b"));
    auto c = world.add(probe("c"));
    auto d = world.add(probe("d"));
    a->setLayer(0);
    b->setLayer(-1);
    c->setLayer(0);
    d->setLayer(1);
    world.updateLists();
    // back to front: larger layer first; within a layer, later in front (drawn later)
    EXPECT_EQ(names(), (std::vector<std::string>{"d", "a", "c", "b"}));
    // No updateLists() follows: changing the layer of an entity already in the world moves it in
    // the draw order at once.
    b->setLayer(2);  // while in the world
    EXPECT_EQ(names(), (std::vector<std::string>{"b", "d", "a", "c"}));
    a->setLayer(-5);
    EXPECT_EQ(names(), (std::vector<std::string>{"b", "d", "c", "a"}));
    world.end();
}

// The three graphics share one spot, so pixel (0, 0) shows whichever was drawn last. The hidden
// one was added last and would win if visible were ignored.
TEST_F(WorldTest, FrontmostCoversAndInvisibleAreSkipped) {
    auto back = world.add(probe("back"));
    back->graphic = std::make_shared<Marker>("back", &log, 0xFF0000FF);
    auto front = world.add(probe("front"));
    front->graphic = std::make_shared<Marker>("front", &log, 0xFFFF0000);
    auto hidden = world.add(probe("hidden"));
    hidden->graphic = std::make_shared<Marker>("hidden", &log, 0xFF00FF00);
    hidden->visible = false;
    world.updateLists();
    Bitmap screen(4, 4, 0xFF000000);
    log.clear();
    world.render(screen);
    EXPECT_EQ(screen.get(0, 0), 0xFFFF0000u);
    EXPECT_EQ(log, (std::vector<std::string>{"back.render", "front.render"}));
    // A larger layer is drawn earlier, so front now goes under back and the pixel takes back's
    // colour.
    front->setLayer(1);
    world.render(screen);
    EXPECT_EQ(screen.get(0, 0), 0xFF0000FFu);
    world.end();
}

TEST_F(WorldTest, CameraAndScrollPlaceGraphics) {
    // Entity position, graphic offset, scroll factor and camera, then the expected top left pixel.
    // The place is entity plus offset minus camera times scroll: the last row gives 5 - 4 * 0.5 =
    // 3 and 6 - 4 * 0.5 = 4.
    struct Case {
        double ex, ey, gx, gy, scroll, camX, camY;
        int px, py;
    };
    const Case cases[] = {
        {5, 6, 0, 0, 1, 0, 0, 5, 6},
        {5, 6, 1, 2, 1, 0, 0, 6, 8},
        {5, 6, 0, 0, 1, 3, 4, 2, 2},
        {5, 6, 0, 0, 0, 3, 4, 5, 6},  // fixed to the screen
        {5, 6, 0, 0, 0.5, 4, 4, 3, 4},
    };
    for (const auto& c : cases) {
        World w;
        std::vector<std::string> calls;
        auto e = w.add(std::make_shared<Probe>("e", &calls, c.ex, c.ey));
        auto g = std::make_shared<Marker>("g", &calls, 0xFFFFFFFF);
        g->x = c.gx;
        g->y = c.gy;
        g->setScroll(c.scroll);
        e->graphic = g;
        w.cameraX = c.camX;
        w.cameraY = c.camY;
        w.updateLists();
        Bitmap screen(20, 20, 0xFF000000);
        w.render(screen);
        EXPECT_EQ(screen.get(c.px, c.py), 0xFFFFFFFFu) << c.px << "," << c.py;
        // The square is two pixels wide, so one placed a pixel too far left would still cover px.
        // Finding background at px - 1 rules that out.
        EXPECT_EQ(screen.get(c.px - 1, c.py), 0xFF000000u) << c.px << "," << c.py;
        w.end();
    }
}

TEST_F(WorldTest, LookUpsGoInListOrderAndRespectCollidable) {
    auto a = world.add(probe("a", 10, 10));
    auto b = world.add(probe("b", 10, 10));
    auto c = world.add(probe("c", 10, 10));
    // The list holds copies of the shared pointers, but they point at the same three entities, so
    // the settings reach a, b and c.
    for (auto& e : {a, b, c}) {
        e->type = "cog";
        // With the entities at (10, 10), each hitbox should cover 10 to 14 on both axes. They
        // coincide, so only list order, type and collidable decide which one is found.
        e->setHitbox(4, 4);
    }
    c->type = "heart";
    b->setLayer(-3);  // layers do not matter to look-ups
    world.updateLists();
    EXPECT_EQ(world.typeFirst("cog"), a.get());
    EXPECT_EQ(world.getType("cog"), (std::vector<Entity*>{a.get(), b.get()}));
    EXPECT_EQ(world.typeFirst("button"), nullptr);
    EXPECT_EQ(world.collidePoint("cog", 11, 11), a.get());
    a->collidable = false;
    EXPECT_EQ(world.collidePoint("cog", 11, 11), b.get());
    EXPECT_EQ(world.typeFirst("cog"), a.get());  // typeFirst ignores collidable
    EXPECT_EQ(world.collidePoint("heart", 11, 11), c.get());
    // The rectangle reaches 10.5 and so overlaps the hitboxes by half a unit. The first cog, a, is
    // not collidable at this point, which leaves b.
    EXPECT_EQ(world.collideRect("cog", 0, 0, 10.5, 10.5), b.get());
    EXPECT_EQ(world.collideRect("cog", 0, 0, 10, 10), nullptr);  // touching is not overlapping
    EXPECT_EQ(world.collideRectAll("cog", 12, 12, 1, 1), (std::vector<Entity*>{b.get()}));
    auto pending = world.add(probe("p", 10, 10));
    pending->type = "cog";
    pending->setHitbox(4, 4);
    // The pending cog is not counted, while a still is: getType(), like typeFirst(), pays no
    // attention to collidable.
    EXPECT_EQ(world.getType("cog").size(), 2u);
    world.end();
}

// Thins out 300 entities in four rounds and compares the world with a plain list of names after
// each. The sizes go 300, 150, 75, 37, 18, and the names left at the end are 15, 31, 47 and so on
// up to 287.
TEST(WorldLists, RemovalsInBatchesKeepTheOrderThroughClosedHoles) {
    World w;
    std::vector<std::string> calls;
    // Keeps each entity alive after its removal. The name is also the index here, so a name from
    // the expected list leads back to its entity through std::stoi.
    std::vector<std::shared_ptr<Probe>> all;
    for (int i = 0; i < 300; ++i) {
        all.push_back(w.add(std::make_shared<Probe>(std::to_string(i), &calls)));
        all.back()->type = i % 3 == 0 ? "cog" : "heart";
    }
    w.updateLists();
    std::vector<std::string> expected;
    for (auto& p : all) expected.push_back(p->name);
    auto listed = [&w] {
        std::vector<std::string> out;
        for (auto& e : w.entities()) out.push_back(static_cast<Probe*>(e.get())->name);
        return out;
    };
    // No layer is changed in this test, so the draw order has to match the list order.
    auto drawn = [&w] {
        std::vector<std::string> out;
        for (Entity* e : w.drawOrder()) out.push_back(static_cast<Probe*>(e)->name);
        return out;
    };
    // Every second one, then every second of the rest...: holes pile up and are closed on the way.
    for (int step = 2; step <= 16; step *= 2) {
        std::vector<std::string> kept;
        for (size_t i = 0; i < expected.size(); ++i) {
            // The index i counts places in the current list and not original numbers, so each
            // round drops half of what is left. The value of step only counts the rounds and
            // labels failures.
            Probe* p = all[std::stoi(expected[i])].get();
            if (i % 2 == 0) w.remove(p);
            else kept.push_back(expected[i]);
        }
        w.updateLists();
        expected = kept;
        EXPECT_EQ(listed(), expected) << "step " << step;
        EXPECT_EQ(drawn(), expected) << "step " << step;
        EXPECT_EQ(w.count(), expected.size());
    }
    // After the holes closed: removing the first and the last, and re-adding one, still find their places.
    Probe* first = all[std::stoi(expected.front())].get();
    Probe* last = all[std::stoi(expected.back())].get();
    w.remove(first);
    w.remove(last);
    // Entity 0 went out in the first round. Coming back, it joins at the end of the list and does
    // not return to its old place at the front.
    w.add(all[0]);
    w.updateLists();
    expected.erase(expected.begin());
    expected.pop_back();
    expected.push_back("0");
    EXPECT_EQ(listed(), expected);
    EXPECT_EQ(first->world(), nullptr);
    EXPECT_EQ(all[0]->world(), &w);
    // Works out the answer from the names: the list now starts 31, 47, 63, and 63 is the first
    // multiple of 3. The look-up by type must agree after all the removals.
    auto firstCog = std::find_if(expected.begin(), expected.end(), [](auto& n) { return std::stoi(n) % 3 == 0; });
    EXPECT_EQ(w.typeFirst("cog"), all[std::stoi(*firstCog)].get());
    w.end();
}

TEST(WorldLists, ChangesAskedForByRemovedCallbacks) {
    struct Leaver : Probe {
        using Probe::Probe;
        std::function<void(Leaver&)> onRemoved;
        // world() is still set while removed() runs, which is what lets the callbacks below queue
        // further changes through it.
        void removed() override {
            Probe::removed();
            if (onRemoved) onRemoved(*this);
        }
    };
    World w;
    std::vector<std::string> calls;
    auto a = w.add(std::make_shared<Leaver>("a", &calls));
    auto b = w.add(std::make_shared<Leaver>("b", &calls));
    auto c = w.add(std::make_shared<Leaver>("c", &calls));
    w.updateLists();
    // a takes b with it; c comes straight back, at the end of the list.
    a->onRemoved = [&](Leaver& self) { self.world()->remove(b.get()); };
    c->onRemoved = [&](Leaver& self) {
        self.onRemoved = nullptr;
        self.world()->add(c);
    };
    calls.clear();
    w.remove(a.get());
    w.remove(c.get());
    w.updateLists();
    // Requests made by the callbacks wait until the removals already queued are done, so c.removed
    // comes before b.removed. The new removal is then handled before the new add.
    EXPECT_EQ(calls, (std::vector<std::string>{"a.removed", "c.removed", "b.removed", "c.added"}));
    EXPECT_EQ(w.count(), 1u);
    EXPECT_EQ(c->world(), &w);
    w.end();
}

// An entity belongs to one world at a time, and pending requests follow that rule too: adding it
// to a second world voids the add still waiting in the first.
TEST(WorldLists, PendingInTwoWorldsTheLaterAddWins) {
    World one, two;
    auto e = std::make_shared<Entity>();
    one.add(e);
    two.add(e);
    one.updateLists();
    two.updateLists();
    EXPECT_EQ(one.count(), 0u);
    EXPECT_EQ(e->world(), &two);
    // A removal pending in the world it left does not follow it.
    two.remove(e.get());
    // At this point e is in two with a removal waiting there. The add to one takes it over, and
    // the updateLists() of two that follows must not act on the old request and pull e out of its
    // new world.
    one.add(e);
    one.updateLists();
    two.updateLists();
    EXPECT_EQ(e->world(), &one);
    EXPECT_EQ(two.count(), 0u);
    one.remove(e.get());
    one.updateLists();
    EXPECT_EQ(e->world(), nullptr);
    one.end();
    two.end();
}

TEST(WorldLists, AnEntityOnlyThePendingListOwnedCanBeCancelled) {
    World w;
    std::weak_ptr<Entity> watch;
    {
        auto e = std::make_shared<Entity>();
        watch = e;
        w.add(e);
    }
    // The pointer from lock() is a temporary that lives to the end of this statement, so the
    // entity exists for the whole call. When the statement ends nothing owns it, which shows that
    // remove() let go of the pending entry at once.
    w.remove(watch.lock().get());
    EXPECT_TRUE(watch.expired());
    w.updateLists();
    EXPECT_EQ(w.count(), 0u);
}

TEST(EntityHitbox, EdgesAreHalfOpen) {
    Entity e(10, 20);
    e.setHitbox(8, 6, 2, 3);  // covers x 8..16, y 17..23
    struct Case {
        double x, y;
        bool inside;
    };
    const Case cases[] = {
        {8, 17, true},      {15.999, 22.999, true}, {16, 17, false}, {8, 23, false},
        {7.999, 20, false}, {12, 16.999, false},    {12, 20, true},
    };
    for (auto c : cases) EXPECT_EQ(e.containsPoint(c.x, c.y), c.inside) << c.x << "," << c.y;
    // Centring puts the origin at half the size: left is 10 - 2 = 8 and top is 20 - 2 = 18.
    e.centerHitbox(4, 4);
    EXPECT_DOUBLE_EQ(e.left(), 8);
    EXPECT_DOUBLE_EQ(e.top(), 18);
    // Without a hitbox the size is zero, and a half-open range from 0 to 0 holds no point, not
    // even the entity's own position.
    Entity none(0, 0);
    EXPECT_FALSE(none.containsPoint(0, 0));
}

TEST_F(WorldTest, UpdateStepsTweensThenEntityThenActiveGraphic) {
    auto a = world.add(probe("a"));
    auto b = world.add(probe("b"));
    auto g = std::make_shared<Marker>("a", &log, 0);
    a->graphic = g;
    // An alarm of 1 fires in the first update after it is set, ahead of the entity's own update().
    a->tweens.alarm(1, [this] { log.push_back("a.tween"); });
    auto idle = std::make_shared<Marker>("b", &log, 0);
    b->graphic = idle;  // not active: no update
    world.updateLists();
    log.clear();
    world.update();
    EXPECT_EQ(log, (std::vector<std::string>{"a.tween", "a.update", "b.update"}));
    g->active = true;
    b->active = false;
    // An inactive entity is passed over together with its tweens, so this alarm does not fire. The
    // alarm on a is spent by now and does not show up a second time.
    b->tweens.alarm(1, [this] { log.push_back("b.tween"); });
    log.clear();
    world.update();
    EXPECT_EQ(log, (std::vector<std::string>{"a.update", "a.graphic"}));
    world.end();
}

TEST_F(WorldTest, EndRemovesEverythingAndCancelsTweens) {
    auto a = world.add(probe("a"));
    world.updateLists();
    auto pending = world.add(probe("pending"));
    int fired = 0;
    a->tweens.alarm(1, [&] { ++fired; });
    pending->tweens.alarm(1, [&] { ++fired; });
    world.tweens.alarm(1, [&] { ++fired; });
    log.clear();
    world.end();
    // The pending entity never got in and so gets no removed(), but its tweens are cancelled all
    // the same, as the checks below show.
    EXPECT_EQ(log, (std::vector<std::string>{"a.removed"}));
    EXPECT_EQ(world.count(), 0u);
    EXPECT_EQ(a->world(), nullptr);
    EXPECT_TRUE(a->tweens.empty());
    EXPECT_TRUE(pending->tweens.empty());
    EXPECT_TRUE(world.tweens.empty());
    // Stepping everything once more proves that the pending add and the three alarms are really
    // gone, and not merely delayed.
    world.updateLists();
    world.update();
    a->tweens.update();
    EXPECT_EQ(world.count(), 0u);
    EXPECT_EQ(fired, 0);
}

// A scene that keeps its running pan, as menus do, so it can cancel it later.
struct PanWorld : World {
    std::shared_ptr<NumTween> pan;
};

TEST(WorldOwnership, EntitiesAndTweensCapturingTheWorldAreFreedAfterEnd) {
    std::weak_ptr<World> watchWorld;
    std::weak_ptr<Entity> watchEntity;
    {
        auto w = std::make_shared<PanWorld>();
        auto e = w->add(std::make_shared<Entity>());
        auto g = std::make_shared<RectGraphic>(2, 2, 0xFFFFFF);
        e->graphic = g;
        // Cycles through shared pointers: world -> entity -> tween -> world,
        // world -> tween -> entity, and world -> kept tween -> world.
        e->tweens.tween([w, g](double v) { g->alpha = v; }, 0, 1, 100);
        w->tweens.alarm(50, [w, e] { e->x = 1; });
        // The world keeps this tween after end(), so taking it off the tween list is not enough.
        // Its callback must be dropped too, or the captured w would keep the world alive through
        // pan.
        w->pan = w->tweens.tween([w](double v) { w->cameraX = v; }, 0, 1, 10);
        w->updateLists();
        w->tweens.update();
        watchWorld = w;
        watchEntity = e;
        // This has to come before the block closes. Once it has broken the cycles, the local
        // pointers are the last owners and leaving the block frees everything.
        w->end();
    }
    EXPECT_TRUE(watchWorld.expired());
    EXPECT_TRUE(watchEntity.expired());
}

// The world is destroyed without end() while the test still owns the entity. Its world pointer
// must be cleared, or it would be left dangling.
TEST(WorldOwnership, EntityOutlivingItsWorldForgetsIt) {
    auto e = std::make_shared<Entity>();
    {
        World w;
        w.add(e);
        w.updateLists();
        EXPECT_EQ(e->world(), &w);
    }
    EXPECT_EQ(e->world(), nullptr);
}

TEST(WorldOwnership, MovingAnEntityToAnotherWorld) {
    World one, two;
    auto e = std::make_shared<Entity>();
    one.add(e);
    one.updateLists();
    // The move needs only the new world's updateLists(): e leaves one without a call to
    // one.updateLists().
    two.add(e);
    two.updateLists();
    EXPECT_EQ(e->world(), &two);
    EXPECT_EQ(one.count(), 0u);
    EXPECT_EQ(two.count(), 1u);
    two.end();
}

}  // namespace
}  // namespace vessamire
