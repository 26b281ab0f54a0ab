/*
 * Runs the HTTP client against a local server with canned replies and checks when and how results
 * are delivered. A request starts with get, wait lets the network progress, and only poll runs
 * callbacks, for failures as well as replies. The tests declare the server before the client, so
 * the client is destroyed first. Most result variables are declared after the client and are gone
 * before it, so its destructor must not run a callback that still refers to them.
 */
#include "platform/curl_http.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/local_server.h"

namespace vessamire {
namespace {

using testing::LocalServer;

// Polls until every callback has run; a generous limit keeps a broken build from hanging.
void pollUntil(CurlHttp& http, const std::function<bool()>& done) {
    // A steady clock keeps the limit right if the system time changes. Reaching it is not reported
    // here: the function just returns, so callers must check afterwards that their result arrived.
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done() && std::chrono::steady_clock::now() < limit) {
        // wait comes first so that the loop sleeps until something happens or 50 ms pass, instead
        // of spinning on poll.
        http.wait(50);
        http.poll();
    }
}

// Maps a path to the reply's head and body, and a third value of true marks the reply that never
// comes. "/missing" is left out on purpose, to get a 404. The body of "/binary" has an explicit
// length because it contains a zero byte. "/to-busy" carries a Retry-After of 99, unlike the 17 of
// its target, so a test can tell whose header was kept.
std::map<std::string, LocalServer::Reply> pages() {
    return {
        {"/hello", {"HTTP/1.0 200 OK\r\nContent-Type: text/plain", "hi there"}},
        {"/empty", {"HTTP/1.0 200 OK", ""}},
        {"/binary", {"HTTP/1.0 200 OK", std::string("a\0b\xff", 4)}},
        {"/gone", {"HTTP/1.0 500 Internal Server Error", "oops"}},
        {"/to-hello", {"HTTP/1.0 302 Found\r\nLocation: /hello", ""}},
        {"/to-file", {"HTTP/1.0 302 Found\r\nLocation: file:///etc/hostname", ""}},
        {"/stall", {"", "", true}},
        {"/big", {"HTTP/1.0 200 OK", std::string(5000, 'b')}},
        {"/busy", {"HTTP/1.0 429 Too Many Requests\r\nRetry-After: 17\r\nX-Twice: a\r\nx-twice: b", "later"}},
        {"/to-busy", {"HTTP/1.0 302 Found\r\nLocation: /busy\r\nRetry-After: 99", ""}},
    };
}

TEST(CurlHttp, RepliesArriveOnlyThroughPoll) {
    LocalServer server(pages());
    ASSERT_NE(server.port(), 0);
    CurlHttp http;
    std::optional<HttpResult> got;
    http.get(server.url("/hello"), [&](const HttpResult& r) { got = r; });
    EXPECT_FALSE(got);
    EXPECT_EQ(http.pendingUrls(), std::vector<std::string>{server.url("/hello")});
    // Waiting for the network never runs a callback by itself.
    for (int i = 0; i < 20 && server.requests() == 0; ++i) http.wait(50);
    // By now the server has normally seen the request. This further wait gives the reply time to
    // arrive, so the check below shows that it is being held back for poll and not merely late.
    http.wait(100);
    EXPECT_FALSE(got);
    pollUntil(http, [&] { return got.has_value(); });
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->ok) << got->error;
    EXPECT_EQ(got->body, "hi there");
    EXPECT_TRUE(http.pendingUrls().empty());
    EXPECT_TRUE(http.idle());
}

TEST(CurlHttp, OutcomesByReply) {
    struct Case {
        std::string path;
        bool ok;
        std::string body;   // when ok
        // An empty part is found in any text, so "/to-file" only has to give some error, whatever
        // its wording.
        std::string error;  // a part of the error when not ok
    };
    const std::vector<Case> cases{
        {"/hello", true, "hi there", ""},
        {"/empty", true, "", ""},
        {"/binary", true, std::string("a\0b\xff", 4), ""},
        {"/missing", false, "", "HTTP 404"},
        {"/gone", false, "", "HTTP 500"},
        {"/to-hello", true, "hi there", ""},
        // A redirect may not leave http: the local file is never read.
        {"/to-file", false, "", ""},
    };
    LocalServer server(pages());
    CurlHttp http;
    // The requests are in flight together and may finish in any order, so results are keyed by
    // path instead of being matched by position. Each callback holds its own copy of the path.
    std::map<std::string, HttpResult> results;
    for (auto& c : cases)
        http.get(server.url(c.path), [&results, path = c.path](const HttpResult& r) { results[path] = r; });
    pollUntil(http, [&] { return results.size() == cases.size(); });
    ASSERT_EQ(results.size(), cases.size());
    for (auto& c : cases) {
        const HttpResult& r = results[c.path];
        EXPECT_EQ(r.ok, c.ok) << c.path << ": " << r.error;
        if (c.ok) {
            EXPECT_EQ(r.body, c.body) << c.path;
            EXPECT_EQ(r.status, 200) << c.path;
        } else {
            // The server's own status when it answered.
            if (c.error.rfind("HTTP ", 0) == 0) {
                // Runs only for cases that expect an "HTTP " error, here 404 and 500. "/to-file"
                // is left out, as its failure is the refused redirect and not a status from the
                // server.
                EXPECT_EQ("HTTP " + std::to_string(r.status), c.error) << c.path;
            }
            EXPECT_FALSE(r.error.empty()) << c.path;
            EXPECT_NE(r.error.find(c.error), std::string::npos) << c.path << ": " << r.error;
            // A failed request hands over no body, even if the server sent one: "/gone" replies
            // with "oops", which must not appear here.
            EXPECT_TRUE(r.body.empty()) << c.path;
        }
    }
}

TEST(CurlHttp, ReplyHeadersComeWithTheResultOfTheLastReply) {
    LocalServer server(pages());
    CurlHttp http;
    std::map<std::string, HttpResult> results;
    for (const char* path : {"/busy", "/to-busy", "/hello"})
        http.get(server.url(path), [&results, path](const HttpResult& r) { results[path] = r; });
    pollUntil(http, [&] { return results.size() == 3; });
    ASSERT_EQ(results.size(), 3u);
    for (const char* path : {"/busy", "/to-busy"}) {
        const HttpResult& r = results[path];
        EXPECT_EQ(r.status, 429) << path;
        EXPECT_EQ(r.header("Retry-After"), "17") << path << ": a redirect's own headers are not kept";
        // Names match in any letter case, both in the lookup and between header lines. X-Twice and
        // x-twice are therefore one header, with its values joined in the order they came.
        EXPECT_EQ(r.header("x-TWICE"), "a, b") << path;
        EXPECT_EQ(r.header("Location"), std::nullopt) << path;
    }
    EXPECT_EQ(results["/hello"].header("content-type"), "text/plain");
    EXPECT_EQ(results["/hello"].header("Retry-After"), std::nullopt);
}

TEST(CurlHttp, RefusedConnectionIsAnErrorDeliveredLater) {
    // A port that was just free and is closed again.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroing the struct leaves the port at 0, which asks the system to pick a free one.
    // getsockname then reads back the choice, and after the close nothing listens there, so a
    // connection is refused.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    int port = ntohs(a.sin_port);
    ::close(fd);

    CurlHttp http;
    std::optional<HttpResult> got;
    http.get("http://127.0.0.1:" + std::to_string(port) + "/get.php", [&](const HttpResult& r) { got = r; });
    // Even a failure that comes quickly must wait for poll, so code that calls get never has its
    // callback run before get returns.
    EXPECT_FALSE(got);
    pollUntil(http, [&] { return got.has_value(); });
    ASSERT_TRUE(got);
    EXPECT_FALSE(got->ok);
    EXPECT_FALSE(got->error.empty());
}

TEST(CurlHttp, AddressesOtherThanHttpFailWithoutBeingFetched) {
    CurlHttp http;
    std::vector<HttpResult> got;
    for (const char* url : {"file:///etc/hostname", "ftp://127.0.0.1/x", "gopher://x", "", "not a url"})
        http.get(url, [&](const HttpResult& r) { got.push_back(r); });
    EXPECT_TRUE(got.empty());  // not even an immediate failure runs from get()
    // A single poll is enough for all five, with no wait, because these failures need no network.
    http.poll();
    ASSERT_EQ(got.size(), 5u);
    for (auto& r : got) {
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.body.empty());
        EXPECT_FALSE(r.error.empty());
    }
}

TEST(CurlHttp, StalledServerTimesOut) {
    LocalServer server(pages());
    CurlHttp::Settings quick;
    // Far below the 30 seconds that pollUntil allows, so the client's own timeout is what ends the
    // request.
    quick.timeoutMs = 300;
    CurlHttp http(quick);
    std::optional<HttpResult> got;
    http.get(server.url("/stall"), [&](const HttpResult& r) { got = r; });
    pollUntil(http, [&] { return got.has_value(); });
    ASSERT_TRUE(got);
    EXPECT_FALSE(got->ok);
    EXPECT_FALSE(got->error.empty());
}

TEST(CurlHttp, ReplyLongerThanTheLimitIsAnError) {
    LocalServer server(pages());
    CurlHttp::Settings small;
    // The 5000 bytes of "/big" exceed this limit, while the 8 bytes of "/hello" fit. Both go
    // through the same client, which shows that one oversized reply does not spoil another
    // transfer. The part already received is discarded with the error.
    small.maxBodyBytes = 4096;
    CurlHttp http(small);
    std::map<std::string, HttpResult> got;
    for (const char* path : {"/big", "/hello"})
        http.get(server.url(path), [&got, p = std::string(path)](const HttpResult& r) { got[p] = r; });
    pollUntil(http, [&] { return got.size() == 2; });
    ASSERT_EQ(got.size(), 2u);
    EXPECT_FALSE(got["/big"].ok);
    EXPECT_EQ(got["/big"].error, "reply too large");
    EXPECT_TRUE(got["/big"].body.empty());
    EXPECT_TRUE(got["/hello"].ok);
}

TEST(CurlHttp, CallbackMayStartTheNextRequest) {
    LocalServer server(pages());
    CurlHttp http;
    std::vector<std::string> bodies;
    http.get(server.url("/hello"), [&](const HttpResult& first) {
        bodies.push_back(first.body);
        // This call is made while poll is still running the first callback, so the client must
        // allow its list of requests to change at that point.
        http.get(server.url("/to-hello"), [&](const HttpResult& second) { bodies.push_back(second.body); });
        // The finished request has left the list before its callback runs, so the one entry is the
        // request just started.
        EXPECT_EQ(http.pendingUrls().size(), 1u);
    });
    pollUntil(http, [&] { return bodies.size() == 2; });
    EXPECT_EQ(bodies, (std::vector<std::string>{"hi there", "hi there"}));
}

TEST(CurlHttp, DestroyingWithTransfersInFlightCallsNothingBack) {
    LocalServer server(pages());
    // Declared outside the block so that it outlives the client, and a callback made during
    // destruction would still have a valid flag to set.
    bool called = false;
    {
        CurlHttp http;
        http.get(server.url("/stall"), [&](const HttpResult&) { called = true; });
        // This one fails without any network, so its result is already waiting for a poll that
        // never comes. Together with the stalled transfer it covers both kinds of unfinished
        // request at destruction.
        http.get("file:///nowhere", [&](const HttpResult&) { called = true; });
        http.wait(50);
    }
    EXPECT_FALSE(called);
}

}  // namespace
}  // namespace vessamire
