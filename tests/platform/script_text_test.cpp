// Bytes through a script line: what the recorder writes reads back as the same bytes, plain
// words stay readable, and a malformed escape is refused.
#include <gtest/gtest.h>

#include "platform/script_text.h"

namespace vessamire {
namespace {

TEST(ScriptText, RoundTripsAnyBytesAndKeepsWordsReadable) {
    const struct {
        std::string bytes, written;
    } cases[] = {
        {"proven 19", "proven 19"},
        {"", ""},
        {"failed 100% # not a comment", "failed 100%25 %23 not a comment"},
        {"two\nlines\r", "two%0Alines%0D"},
        {" edges ", "%20edges%20"},
        {" ", "%20"},
        {std::string("nul\0byte", 8), "nul%00byte"},
        {"caf\xC3\xA9 \x7F", "caf\xC3\xA9 %7F"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(scriptText(c.bytes), c.written);
        EXPECT_EQ(readScriptText(c.written), c.bytes) << c.written;
    }
    EXPECT_EQ(readScriptText("%0a%0A"), "\n\n");
    for (const char* bad : {"%", "%2", "ends %4", "%G0", "%%"}) EXPECT_EQ(readScriptText(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace vessamire
