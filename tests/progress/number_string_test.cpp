// The text that keeps a prefix, a number and a suffix in step (the panel's total tally).
#include "widgets/number_string.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vessamire {
namespace {

TEST(NumberString, TextFollowsTheValueAndWritesOnlyOnChange) {
    NumberString n(5, "Total score: ");
    EXPECT_EQ(n.text(), "Total score: 5");
    std::vector<std::string> writes;
    n.bind([&](const std::string& t) { writes.push_back(t); });
    EXPECT_EQ(writes, (std::vector<std::string>{"Total score: 5"}));  // written at once when bound

    n.setValue(5);
    n.setValue(5.9);  // cut toward zero: still 5
    EXPECT_EQ(writes.size(), 1u);
    n.setValue(6.2);
    n.setValue(-1.5);
    n.setSuffix("!");
    n.setPrefix("");
    EXPECT_EQ(writes, (std::vector<std::string>{"Total score: 5", "Total score: 6", "Total score: -1",
                                                "Total score: -1!", "-1!"}));
    EXPECT_EQ(n.value(), -1);
    n.update();
    EXPECT_EQ(writes.back(), "-1!");
    EXPECT_EQ(writes.size(), 6u);
}

TEST(NumberString, ATweenFromOneWholeNumberToAnotherCountsInWholeSteps) {
    NumberString n(10, "", " points");
    std::vector<std::string> writes;
    n.bind([&](const std::string& t) { writes.push_back(t); });
    writes.clear();
    for (int f = 1; f <= 30; ++f) n.setValue(10 + 3.0 * f / 30);
    EXPECT_EQ(writes, (std::vector<std::string>{"11 points", "12 points", "13 points"}));
}

}  // namespace
}  // namespace vessamire
