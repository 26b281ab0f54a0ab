/*
 * Checks frame-counted tweens and alarms, first stepped by hand and then run by a TweenList. A
 * step moves progress on by one frame, passes the eased value to the setter and, on the last
 * frame, calls the completion callback once. The list steps its entries in the order they were
 * added and lets go of those that have finished or been cancelled. Many list tests change the list
 * or a tween from inside a callback, where order and lifetime matter most.
 */
#include "engine/tween.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <ostream>
#include <string>
#include <numbers>

namespace vessamire {

const char* easeName(Ease e) {
    switch (e) {
        case Ease::Linear: return "linear";
        case Ease::SineIn: return "sine-in";
        case Ease::SineOut: return "sine-out";
        case Ease::CubeIn: return "cube-in";
    }
    return "unknown";
}
// Must stay in the same namespace as Ease: GoogleTest finds PrintTo by argument-dependent lookup.
void PrintTo(Ease e, std::ostream* os) { *os << easeName(e); }

namespace {

struct EaseCase {
    Ease ease;
    const char* name;
    double atHalf;
};

void PrintTo(const EaseCase& c, std::ostream* os) { *os << c.name; }

// "sine-in" as a test name: sine_in.
std::string caseName(const char* name) {
    // GoogleTest allows only letters, digits and underscores in parameter names, so the hyphen has
    // to go.
    std::string n = name;
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
}

class Easing : public ::testing::TestWithParam<EaseCase> {};

// The ends are compared with a tolerance because sine and cosine of rounded multiples of pi are
// not exact. Progress of -1 and 2 must give the values for 0 and 1.
TEST_P(Easing, EndsAndMiddle) {
    const EaseCase& c = GetParam();
    EXPECT_NEAR(applyEase(c.ease, 0), 0.0, 1e-12) << c.name;
    EXPECT_NEAR(applyEase(c.ease, 1), 1.0, 1e-12) << c.name;
    EXPECT_NEAR(applyEase(c.ease, 0.5), c.atHalf, 1e-12) << c.name;
    // Out-of-range progress is held at the ends.
    EXPECT_NEAR(applyEase(c.ease, -1), 0.0, 1e-12) << c.name;
    EXPECT_NEAR(applyEase(c.ease, 2), 1.0, 1e-12) << c.name;
}

INSTANTIATE_TEST_SUITE_P(All, Easing,
                         ::testing::Values(EaseCase{Ease::Linear, "linear", 0.5},
                                           EaseCase{Ease::SineIn, "sine-in", 1 - std::cos(std::numbers::pi / 4)},
                                           EaseCase{Ease::SineOut, "sine-out", std::sin(std::numbers::pi / 4)},
                                           EaseCase{Ease::CubeIn, "cube-in", 0.125}),
                         [](const auto& info) { return caseName(info.param.name); });

class TweenEnd : public ::testing::TestWithParam<Ease> {};

TEST_P(TweenEnd, ThirtyFramesCompleteOnTheThirtiethStepAtTheExactEndValue) {
    double value = -1;
    int completions = 0;
    // The values follow 0.1 + 0.6 * ease(i / 30); linear step 15, for example, gives 0.4. The last
    // step must deliver 0.7 itself, since a sum of rounded parts could miss it in the last digit.
    NumTween t([&](double v) { value = v; }, 0.1, 0.7, 30, GetParam(), [&] { ++completions; });
    for (int i = 1; i < 30; ++i) {
        EXPECT_TRUE(t.step()) << i;
        EXPECT_NEAR(value, 0.1 + 0.6 * applyEase(GetParam(), i / 30.0), 1e-12) << i;
    }
    EXPECT_FALSE(t.finished());
    EXPECT_EQ(completions, 0);
    // The finishing step already returns false, so the return value means "still running", not
    // "did something".
    EXPECT_FALSE(t.step());
    EXPECT_TRUE(t.finished());
    EXPECT_FALSE(t.active());
    EXPECT_EQ(value, 0.7);  // exactly, whatever the ease
    EXPECT_EQ(completions, 1);
    EXPECT_DOUBLE_EQ(t.scale(), 1.0);
    EXPECT_DOUBLE_EQ(t.percent(), 1.0);
    // Stepping a finished tween does nothing more.
    value = -1;
    EXPECT_FALSE(t.step());
    EXPECT_EQ(value, -1);
    EXPECT_EQ(completions, 1);
}

INSTANTIATE_TEST_SUITE_P(Eases, TweenEnd, ::testing::Values(Ease::Linear, Ease::SineIn, Ease::SineOut, Ease::CubeIn),
                         [](const auto& info) { return caseName(easeName(info.param)); });

class AlarmTiming : public ::testing::TestWithParam<int> {};

// The five extra updates show that an alarm does not repeat. A delay of 0 still waits for the
// first update, hence max(n, 1).
TEST_P(AlarmTiming, FiresOnTheNthUpdate) {
    const int n = GetParam();
    TweenList list;
    int fired = 0, firedAt = -1;
    int frame = 0;
    list.alarm(n, [&] {
        ++fired;
        firedAt = frame;
    });
    for (frame = 1; frame <= n + 5; ++frame) list.update();
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(firedAt, std::max(n, 1));
    EXPECT_TRUE(list.empty());
}

INSTANTIATE_TEST_SUITE_P(Frames, AlarmTiming, ::testing::Values(0, 1, 2, 5, 30, 199),
                         [](const auto& info) { return "After" + std::to_string(info.param); });

// One of four frames from 0 to 10 gives 2.5, and cancelling leaves the value there instead of
// jumping to the end. The test's own pointer keeps the tween readable after the list has dropped
// it.
TEST(Tween, CancelNeverCompletes) {
    TweenList list;
    int completions = 0;
    double value = 0;
    auto t = list.tween([&](double v) { value = v; }, 0, 10, 4, Ease::Linear, [&] { ++completions; });
    list.update();
    EXPECT_DOUBLE_EQ(value, 2.5);
    t->cancel();
    EXPECT_TRUE(t->cancelled());
    EXPECT_FALSE(t->active());
    for (int i = 0; i < 10; ++i) list.update();
    EXPECT_DOUBLE_EQ(value, 2.5);  // stopped where it stood
    EXPECT_EQ(completions, 0);
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(t->step());
}

TEST(Tween, CallbacksReleaseWhatTheyHoldWhenTheTweenEnds) {
    auto held = std::make_shared<int>(1);
    std::weak_ptr<int> watch = held;
    TweenList list;
    list.tween([h = held](double) {}, 0, 1, 2, Ease::Linear, [h = held] {});
    // The test holds on to this alarm, so its captured pointer is freed only if cancel() itself
    // clears the callback; destroying the alarm cannot be what frees it.
    auto cancelled = list.alarm(5, [h = held] {});
    held.reset();
    EXPECT_FALSE(watch.expired());
    list.update();
    list.update();  // the tween is done
    cancelled->cancel();  // and the alarm, still referenced here, is cancelled
    EXPECT_TRUE(watch.expired());
}

// The new tween must not be stepped by the update that created it. It has elapsed 0 afterwards and
// reaches 4 / 4 = 1 on the next one.
TEST(TweenList, AddedDuringUpdateStartsNextUpdate) {
    TweenList list;
    std::shared_ptr<NumTween> second;
    double v2 = -1;
    list.alarm(1, [&] { second = list.tween([&](double v) { v2 = v; }, 0, 4, 4); });
    list.update();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->elapsed(), 0);
    EXPECT_EQ(v2, -1);
    EXPECT_EQ(list.size(), 1u);
    list.update();
    EXPECT_EQ(second->elapsed(), 1);
    EXPECT_DOUBLE_EQ(v2, 1);
}

TEST(TweenList, CallbackMayCancelAnotherOrEverything) {
    TweenList list;
    int laterSteps = 0;
    std::shared_ptr<NumTween> later;
    // The closure refers to a variable that is filled on the next line, well before the alarm
    // fires on the second update.
    list.alarm(2, [&] { later->cancel(); });
    later = list.tween([&](double) { ++laterSteps; }, 0, 1, 10);
    list.update();
    list.update();  // the alarm fires before `later` steps in this update
    EXPECT_EQ(laterSteps, 1);
    list.update();
    EXPECT_EQ(laterSteps, 1);
    EXPECT_TRUE(list.empty());

    int others = 0;
    // cancelAll runs while the list is being updated, so the tween behind this alarm must be
    // skipped in the same pass, without a single step.
    list.alarm(1, [&] { list.cancelAll(); });
    list.tween([&](double) { ++others; }, 0, 1, 5);
    list.update();
    list.update();
    EXPECT_EQ(others, 0);
    EXPECT_TRUE(list.empty());
}

// The setter is still running when it cancels the tween, so its own captures have to survive until
// it returns. Neither a further step nor the completion may follow.
TEST(TweenList, SetterMayCancelItsOwnTween) {
    TweenList list;
    std::shared_ptr<NumTween> self;
    int steps = 0, completions = 0;
    self = list.tween(
        [&](double) {
            ++steps;
            self->cancel();
        },
        0, 1, 3, Ease::Linear, [&] { ++completions; });
    list.update();
    list.update();
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(completions, 0);
    self.reset();
}

TEST(TweenList, CancelAllDropsPendingAndRunningWithoutCallbacks) {
    TweenList list;
    int completions = 0;
    list.alarm(1, [&] { ++completions; });
    list.alarm(3, [&] { ++completions; });
    EXPECT_EQ(list.size(), 2u);
    list.cancelAll();
    EXPECT_TRUE(list.empty());
    for (int i = 0; i < 5; ++i) list.update();
    EXPECT_EQ(completions, 0);
}

TEST(Tween, BadDurationsAreOneFrame) {
    // NaN compares false with everything, so a simple "less than 1" test would let it through; it
    // must finish on the first step like 0 and -5.
    for (double d : {0.0, -5.0, std::nan("")}) {
        int fired = 0;
        Alarm a(d, [&] { ++fired; });
        EXPECT_FALSE(a.step()) << d;
        EXPECT_EQ(fired, 1) << d;
    }
}

}  // namespace
}  // namespace vessamire
