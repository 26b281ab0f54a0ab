/*
 * Checks the function that turns a database error into a single log line. Each row pairs a message
 * with the connection string in use and compares the whole result, which pins both the joining of
 * lines and the masking of the password.
 */
#include "server/log_text.h"

#include <gtest/gtest.h>

namespace vessamire::server {
namespace {

TEST(LogText, OneLineWithThePasswordsOfTheConnectionHidden) {
    // Blanks around an inner line break go with it, and those at the end leave nothing behind. The
    // password is hidden as written and percent-decoded, so p%40ss also hides p@ss. An empty
    // password must leave the message alone, and password=pw stays where pw is not this
    // connection's password.
    struct Case {
        const char* message;
        const char* connection;
        const char* line;
    } cases[] = {
        // Server errors end in a line break and carry their context on a line of its own.
        {"ERROR:  invalid byte sequence for encoding \"UTF8\": 0xff\nCONTEXT:  unnamed portal parameter $2\n",
         "postgresql:///db", "ERROR:  invalid byte sequence for encoding \"UTF8\": 0xff; CONTEXT:  unnamed portal parameter $2"},
        {"connection to server at \"127.0.0.1\", port 1 failed: Connection refused\n\tIs the server running?\r\n \n",
         "postgresql://u:pw@127.0.0.1:1/db", "connection to server at \"127.0.0.1\", port 1 failed: Connection refused; Is the server running?"},
        {"FATAL:  role \"u\" does not exist\n", "postgresql://u@h/db", "FATAL:  role \"u\" does not exist"},
        // A URL libpq cannot read is quoted whole.
        {"missing \"]\" in URI: \"postgresql://u:S3CRET@[h/db\"\n", "postgresql://u:S3CRET@[h/db",
         "missing \"]\" in URI: \"postgresql://u:***@[h/db\""},
        {"in URI: \"postgresql://u:p@/s@h/db\"", "postgresql://u:p@/s@h/db", "in URI: \"postgresql://u:***@h/db\""},
        {"raw p%40ss, decoded p@ss", "postgres://u:p%40ss@h/db", "raw ***, decoded ***"},
        {"bad: \"postgresql://h/db?user=u&password=pw1&sslmode=x\"", "postgresql://h/db?user=u&password=pw1&sslmode=x",
         "bad: \"postgresql://h/db?user=u&password=***&sslmode=x\""},
        {"bad: 'a b' and password=pw", "host=h password='a b' user=u", "bad: '***' and password=pw"},
        {"no secret here", "postgresql://u:@h/db", "no secret here"},
    };
    for (const Case& c : cases) EXPECT_EQ(logLine(c.message, c.connection), c.line) << c.message;
}

}  // namespace
}  // namespace vessamire::server
