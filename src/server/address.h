#pragma once
// Who a request comes from, for the per-address limits: the peer, or the client a trusted front
// server names in X-Forwarded-For; IPv6 addresses grouped by their /64, which one host holds whole.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/ip/address.hpp>

namespace vessamire::server {

// An address or a network ("10.0.0.0/8", "fd00::/8", "127.0.0.1").
struct Network {
    boost::asio::ip::address base;
    unsigned prefix = 0;
    bool contains(const boost::asio::ip::address& a) const;
};

// Nullopt when `text` is neither.
std::optional<Network> parseNetwork(std::string_view text);

// The key the per-address limits count under: an IPv4 address as it is (also when written as
// IPv6-mapped), an IPv6 address as its /64 network ("2001:db8:1:2::/64"), anything else as given.
std::string addressGroup(std::string_view address);

// The client's address: `peer` unless it is one of `trusted`; then the X-Forwarded-For values
// (each header's comma-separated list, in order) are read from the right, and the first that is
// not itself trusted is the client. An entry that is not an address ends the walk at the last
// trusted hop, so a forged value cannot pass for a client.
std::string clientAddress(const std::string& peer, const std::vector<std::string>& forwardedFor,
                          const std::vector<Network>& trusted);

}  // namespace vessamire::server
