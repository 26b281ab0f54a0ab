// Behind a real nginx on loopback, as the README shows it: the limiter believes X-Forwarded-For
// only from the trusted front server, so one flooding player does not lock the others out.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/child_process.h"
#include "server_support.h"

namespace vessamire::server::testing {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

constexpr const char* kNginx = "/usr/sbin/nginx";

uint16_t freePort() {
    asio::io_context ioc;
    tcp::acceptor a(ioc, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    return a.local_endpoint().port();
}

// One GET from the given local address, with an X-Forwarded-For of the client's own when given.
HttpReply getFrom(const std::string& from, uint16_t port, const std::string& target, const std::string& forwarded = "") {
    asio::io_context ioc;
    beast::tcp_stream stream(ioc);
    stream.expires_after(std::chrono::seconds(10));
    stream.socket().open(tcp::v4());
    stream.socket().bind(tcp::endpoint(asio::ip::make_address(from), 0));
    stream.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    http::request<http::empty_body> req(http::verb::get, target, 11);
    req.set(http::field::host, "127.0.0.1");
    if (!forwarded.empty()) req.set("X-Forwarded-For", forwarded);
    http::write(stream, req);
    beast::flat_buffer buffer;
    http::response<http::string_body> res;
    http::read(stream, buffer, res);
    return {static_cast<int>(res.result_int()), res.body(), "", "", std::string(res[http::field::retry_after]), ""};
}

class Nginx {
public:
    Nginx(const vessamire::testing::TempDir& dir, uint16_t backend) : port(freePort()) {
        const std::string d = dir.path();
        std::ofstream conf(d + "/nginx.conf");
        conf << "daemon off;\nmaster_process off;\npid " << d << "/nginx.pid;\nerror_log " << d << "/error.log;\n"
             << "events { worker_connections 64; }\nhttp {\n  access_log off;\n"
             << "  client_body_temp_path " << d << "/body;\n  proxy_temp_path " << d << "/proxy;\n"
             << "  fastcgi_temp_path " << d << "/fastcgi;\n  uwsgi_temp_path " << d << "/uwsgi;\n"
             << "  scgi_temp_path " << d << "/scgi;\n"
             << "  server {\n    listen 127.0.0.1:" << port << ";\n"
             // The README's location block.
             << "    location / {\n      proxy_pass http://127.0.0.1:" << backend << ";\n"
             << "      proxy_http_version 1.1;\n      proxy_set_header Connection \"\";\n"
             << "      proxy_set_header Host $host;\n"
             << "      proxy_set_header X-Forwarded-For $proxy_add_x_forwarded_for;\n    }\n  }\n}\n";
        conf.close();
        m_pid = vessamire::testing::startChild({kNginx, "-c", d + "/nginx.conf", "-p", d}, d + "/out", d + "/err");
        for (int i = 0; i < 200 && !ready(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        log = d + "/error.log";
    }
    ~Nginx() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            vessamire::testing::waitForChild(m_pid);
        }
    }
    bool ready() const {
        asio::io_context ioc;
        tcp::socket s(ioc);
        boost::system::error_code ec;
        s.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), ec);
        return !ec;
    }
    uint16_t port;
    std::string log;

private:
    pid_t m_pid = -1;
};

TEST(BehindAProxy, EachPlayerIsLimitedByTheAddressTheProxyNames) {
    if (!std::filesystem::exists(kNginx)) GTEST_SKIP() << "nginx is not installed";
    vessamire::testing::TempDir dir;
    TestPack pack;
    Settings s;
    s.rateAddress = 2;  // a burst of four
    s.trustedProxies = {*parseNetwork("127.0.0.1")};
    RunningServer server(s, pack.pack, dir.file("stats.db"));
    Nginx nginx(dir, server.port);
    ASSERT_TRUE(nginx.ready()) << vessamire::testing::readFile(nginx.log);

    // One player floods, writing addresses of its own choosing into the header: nginx adds the
    // real one on the right, and that is the one counted.
    HttpReply r;
    for (int i = 0; i < 20 && r.status != 429; ++i)
        r = getFrom("127.0.0.2", nginx.port, "/health", "203.0.113." + std::to_string(i));
    EXPECT_EQ(r.status, 429);
    EXPECT_EQ(r.retryAfter, "1");
    EXPECT_EQ(getFrom("127.0.0.2", nginx.port, "/health", "198.51.100.1").status, 429);
    // Another player through the same proxy is served.
    EXPECT_EQ(getFrom("127.0.0.3", nginx.port, "/health").status, 200);
    // Straight to the server, nobody but the proxy is believed.
    r = {};
    for (int i = 0; i < 20 && r.status != 429; ++i) r = getFrom("127.0.0.4", server.port, "/health", "127.0.0.9");
    EXPECT_EQ(r.status, 429);
    EXPECT_EQ(getFrom("127.0.0.9", server.port, "/health").status, 200);
}

}  // namespace
}  // namespace vessamire::server::testing
