// A thousand clients that send their requests a byte at a time must not keep anyone else waiting:
// the server holds them all on its one event loop and still answers normal requests.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include "server/query.h"
#include "server_support.h"

namespace vessamire::server::testing {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

TEST(SlowClients, AThousandDribblingConnectionsDoNotStopNormalRequests) {
    rlimit lim{};
    getrlimit(RLIMIT_NOFILE, &lim);
    if (lim.rlim_cur < 2200 && lim.rlim_max >= 2200) {
        lim.rlim_cur = lim.rlim_max;
        setrlimit(RLIMIT_NOFILE, &lim);
    }
    getrlimit(RLIMIT_NOFILE, &lim);
    if (lim.rlim_cur < 2200) GTEST_SKIP() << "needs 2200 file descriptors, the limit is " << lim.rlim_cur;

    vessamire::testing::TempDir dir;
    TestPack pack;
    Settings s;
    s.rateAddress = 0;
    s.ratePlayer = 0;
    s.cacheMs = 0;
    s.timeoutMs = 60000;  // long enough that no dribbler is cut off during the test
    s.maxPerAddress = 2000;  // they all come from this machine
    RunningServer server(s, pack.pack, dir.file("stats.db"));

    asio::io_context ioc;
    const tcp::endpoint at(asio::ip::make_address("127.0.0.1"), server.port);
    std::vector<std::unique_ptr<tcp::socket>> slow;
    const std::string request = "GET /get.php?getbest=1&version=j HTTP/1.1\r\nHost: x\r\n\r\n";
    for (int i = 0; i < 1000; ++i) {
        slow.push_back(std::make_unique<tcp::socket>(ioc));
        slow.back()->connect(at);
    }
    // Each round every slow client sends one more byte of its request, and a normal client
    // makes whole requests in between; none of the slow ones ever gets to the end.
    int answered = 0;
    for (size_t round = 0; round < 20; ++round) {
        for (auto& sock : slow) asio::write(*sock, asio::buffer(request.data() + round, 1));
        HttpReply r = server.get("/get.php?getbest=1&version=j");
        EXPECT_EQ(r.status, 200);
        std::string uid = server.get("/get.php?newuser=1&version=j&host=x").body;
        EXPECT_TRUE(parsePlayerId(uid).has_value());
        answered += r.status == 200;
    }
    EXPECT_EQ(answered, 20);
    // The slow ones are still connected and waiting: finishing a request gets it answered.
    asio::write(*slow[0], asio::buffer(request.substr(20)));
    boost::beast::flat_buffer buffer;
    boost::beast::http::response<boost::beast::http::string_body> res;
    boost::beast::http::read(*slow[0], buffer, res);
    EXPECT_EQ(res.result_int(), 200u);
}

TEST(SlowClients, OneAddressCannotTakeEveryConnection) {
    vessamire::testing::TempDir dir;
    TestPack pack;
    Settings s;
    s.maxPerAddress = 3;
    RunningServer server(s, pack.pack, dir.file("stats.db"));
    asio::io_context ioc;
    const tcp::endpoint at(asio::ip::make_address("127.0.0.1"), server.port);
    std::vector<std::unique_ptr<tcp::socket>> held;
    for (int i = 0; i < 3; ++i) {
        held.push_back(std::make_unique<tcp::socket>(ioc));
        held.back()->connect(at);
        asio::write(*held.back(), asio::buffer(std::string("GET /health HTTP/1.1\r\nHost: x\r\n\r\n")));
        boost::beast::flat_buffer buffer;
        boost::beast::http::response<boost::beast::http::string_body> res;
        boost::beast::http::read(*held.back(), buffer, res);  // answered, and kept open
        EXPECT_EQ(res.result_int(), 200u);
    }
    // A fourth is hung up on at once; when one of the three goes, there is room again.
    EXPECT_THROW(server.get("/health"), boost::system::system_error);
    held.pop_back();
    HttpReply r;
    for (int tries = 0; tries < 100 && r.status != 200; ++tries) {
        try {
            r = server.get("/health");
        } catch (const boost::system::system_error&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    EXPECT_EQ(r.status, 200);
}

TEST(SlowClients, AClientThatNeverFinishesIsCutOffAtTheTimeout) {
    vessamire::testing::TempDir dir;
    TestPack pack;
    Settings s;
    s.timeoutMs = 200;
    RunningServer server(s, pack.pack, dir.file("stats.db"));
    asio::io_context ioc;
    tcp::socket sock(ioc);
    sock.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), server.port));
    asio::write(sock, asio::buffer(std::string("GET / HT")));
    char byte;
    boost::system::error_code ec;
    // The read ends when the server hangs up; without the timeout it would wait for ever.
    size_t n = sock.read_some(asio::buffer(&byte, 1), ec);
    EXPECT_EQ(n, 0u);
    EXPECT_TRUE(ec == asio::error::eof || ec == asio::error::connection_reset) << ec.message();
}

// Slow sockets from as many addresses as there are connections cannot keep a newcomer out: at the
// cap, the connection that has waited longest for its request makes room.
TEST(SlowClients, SlowSocketsFromManyAddressesCannotFillTheCap) {
    vessamire::testing::TempDir dir;
    TestPack pack;
    Settings s;
    s.maxConnections = 40;
    RunningServer server(s, pack.pack, dir.file("stats.db"));
    asio::io_context ioc;
    std::vector<std::unique_ptr<tcp::socket>> slow;
    for (int i = 0; i < 40; ++i) {
        auto sock = std::make_unique<tcp::socket>(ioc);
        sock->open(tcp::v4());
        sock->bind(tcp::endpoint(asio::ip::make_address("127.0.1." + std::to_string(i + 1)), 0));
        sock->connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), server.port));
        asio::write(*sock, asio::buffer(std::string("GET /health HT")));
        slow.push_back(std::move(sock));
    }
    for (int i = 0; i < 5; ++i) {
        HttpReply r;
        EXPECT_NO_THROW(r = server.get("/health"));
        EXPECT_EQ(r.status, 200);
    }
    // The first of the slow ones went; the last still waits for the rest of its request.
    asio::write(*slow.back(), asio::buffer(std::string("TP/1.1\r\nHost: x\r\n\r\n")));
    boost::beast::flat_buffer buffer;
    boost::beast::http::response<boost::beast::http::string_body> res;
    boost::beast::http::read(*slow.back(), buffer, res);
    EXPECT_EQ(res.result_int(), 200u);
    boost::system::error_code ec;
    char byte;
    EXPECT_EQ(slow.front()->read_some(asio::buffer(&byte, 1), ec), 0u);
    EXPECT_TRUE(ec == asio::error::eof || ec == asio::error::connection_reset) << ec.message();
}

}  // namespace
}  // namespace vessamire::server::testing
