/*
 * Checks the name given to a damaged file that is set aside: a UTC stamp is appended, and a number
 * follows when the caller's predicate says earlier names are taken.
 */
#include "platform/aside_name.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

namespace vessamire {
namespace {

// NAME.damaged- then the UTC time as YYYYMMDD-HHMMSS, then `suffix`.
void expectStamped(const std::string& got, const std::string& suffix) {
    const std::string head = "prefs.json.damaged-";
    ASSERT_EQ(got.size(), head.size() + 15 + suffix.size()) << got;
    EXPECT_EQ(got.substr(0, head.size()), head) << got;
    const std::string stamp = got.substr(head.size(), 15);
    for (size_t i = 0; i < stamp.size(); ++i)
        EXPECT_TRUE(i == 8 ? stamp[i] == '-' : std::isdigit(static_cast<unsigned char>(stamp[i]))) << got;
    EXPECT_EQ(got.substr(head.size() + 15), suffix) << got;
}

TEST(AsideName, StampedWithTheTimeAndNumberedPastTakenNames) {
    expectStamped(asideName("prefs.json", [](const std::string&) { return false; }), "");

    std::set<std::string> asked;
    // The predicate answers "taken" while fewer than three different names have been asked for, so
    // the first two are refused and the third is accepted. Asking for the same name again would
    // not move the count on.
    const std::string third = asideName("prefs.json", [&](const std::string& n) {
        asked.insert(n);
        return asked.size() < 3;
    });
    expectStamped(third, "-3");
    EXPECT_EQ(asked.size(), 3u);
}

}  // namespace
}  // namespace vessamire
