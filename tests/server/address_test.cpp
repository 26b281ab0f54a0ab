#include "server/address.h"

#include <gtest/gtest.h>

namespace vessamire::server {
namespace {

std::vector<Network> networks(std::initializer_list<const char*> texts) {
    std::vector<Network> out;
    for (const char* t : texts) out.push_back(*parseNetwork(t));
    return out;
}

TEST(Address, IPv6CountsByItsSlash64AndIPv4AsItIs) {
    struct Case {
        const char* address;
        const char* group;
    } cases[] = {
        {"203.0.113.7", "203.0.113.7"},
        {"::ffff:203.0.113.7", "203.0.113.7"},
        {"2001:db8:1:2:aaaa:bbbb:cccc:dddd", "2001:db8:1:2::/64"},
        {"2001:db8:1:2::1", "2001:db8:1:2::/64"},
        {"2001:db8:1:3::1", "2001:db8:1:3::/64"},
        {"::1", "::/64"},
        {"", ""},
        {"not an address", "not an address"},
    };
    for (const Case& c : cases) EXPECT_EQ(addressGroup(c.address), c.group) << c.address;
}

TEST(Address, NetworksAsAnOperatorWritesThem) {
    struct Case {
        const char* text;
        bool valid;
        const char* inside;
        const char* outside;
    } cases[] = {
        {"127.0.0.1", true, "127.0.0.1", "127.0.0.2"},
        {"10.0.0.0/8", true, "10.200.3.4", "11.0.0.1"},
        {"0.0.0.0/0", true, "198.51.100.1", "::1"},
        {"fd00::/8", true, "fd12:3456::1", "fe80::1"},
        {"[::1]", true, "::1", "::2"},
        {"10.0.0.0/33", false, "", ""},
        {"10.0.0.0/", false, "", ""},
        {"10.0.0.0/x", false, "", ""},
        {"example.org", false, "", ""},
    };
    for (const Case& c : cases) {
        std::optional<Network> n = parseNetwork(c.text);
        ASSERT_EQ(n.has_value(), c.valid) << c.text;
        if (!n) continue;
        EXPECT_TRUE(n->contains(boost::asio::ip::make_address(c.inside))) << c.text;
        EXPECT_FALSE(n->contains(boost::asio::ip::make_address(c.outside))) << c.text;
    }
}

TEST(Address, TheClientIsTheFirstUntrustedHopFromTheRight) {
    const std::vector<Network> proxies = networks({"127.0.0.1", "10.0.0.0/8"});
    struct Case {
        const char* peer;
        std::vector<std::string> forwarded;
        const char* client;
    } cases[] = {
        // No trusted peer: the header is anybody's to write.
        {"198.51.100.9", {"203.0.113.7"}, "198.51.100.9"},
        {"127.0.0.1", {"203.0.113.7"}, "203.0.113.7"},
        // A client's own forged entries stand left of what the proxy added.
        {"127.0.0.1", {"1.2.3.4, 203.0.113.7"}, "203.0.113.7"},
        // Through two trusted proxies; headers in order.
        {"127.0.0.1", {"203.0.113.7", "10.1.1.1"}, "203.0.113.7"},
        {"127.0.0.1", {"203.0.113.7, 10.1.1.1"}, "203.0.113.7"},
        {"127.0.0.1", {" 2001:db8::5 "}, "2001:db8::5"},
        // Garbage ends the walk at the last trusted hop.
        {"127.0.0.1", {"203.0.113.7, junk, 10.1.1.1"}, "10.1.1.1"},
        {"127.0.0.1", {}, "127.0.0.1"},
        {"::ffff:127.0.0.1", {"203.0.113.7"}, "203.0.113.7"},
    };
    for (const Case& c : cases) EXPECT_EQ(clientAddress(c.peer, c.forwarded, proxies), c.client) << c.peer;
}

}  // namespace
}  // namespace vessamire::server
