#include "server/address.h"

namespace vessamire::server {

namespace ip = boost::asio::ip;

namespace {

std::optional<ip::address> parseAddress(std::string_view text) {
    // Trimmed of blanks; "[::1]" as some proxies write it.
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    if (text.size() > 2 && text.front() == '[' && text.back() == ']') text = text.substr(1, text.size() - 2);
    boost::system::error_code ec;
    ip::address a = ip::make_address(std::string(text), ec);
    if (ec) return std::nullopt;
    if (a.is_v6() && a.to_v6().is_v4_mapped()) return ip::make_address_v4(ip::v4_mapped, a.to_v6());
    return a;
}

bool isTrusted(const ip::address& a, const std::vector<Network>& trusted) {
    for (const Network& n : trusted)
        if (n.contains(a)) return true;
    return false;
}

}  // namespace

bool Network::contains(const ip::address& a) const {
    if (a.is_v4() != base.is_v4()) return false;
    auto bytes = [](const ip::address& x) {
        std::vector<unsigned char> out;
        if (x.is_v4()) {
            auto b = x.to_v4().to_bytes();
            out.assign(b.begin(), b.end());
        } else {
            auto b = x.to_v6().to_bytes();
            out.assign(b.begin(), b.end());
        }
        return out;
    };
    std::vector<unsigned char> x = bytes(a), y = bytes(base);
    for (unsigned bit = 0; bit < prefix; ++bit) {
        unsigned mask = 0x80u >> (bit % 8);
        if ((x[bit / 8] & mask) != (y[bit / 8] & mask)) return false;
    }
    return true;
}

std::optional<Network> parseNetwork(std::string_view text) {
    size_t slash = text.find('/');
    std::optional<ip::address> a = parseAddress(text.substr(0, slash));
    if (!a) return std::nullopt;
    const unsigned width = a->is_v4() ? 32 : 128;
    unsigned prefix = width;
    if (slash != std::string_view::npos) {
        std::string_view p = text.substr(slash + 1);
        if (p.empty() || p.size() > 3) return std::nullopt;
        prefix = 0;
        for (char c : p) {
            if (c < '0' || c > '9') return std::nullopt;
            prefix = prefix * 10 + static_cast<unsigned>(c - '0');
        }
        if (prefix > width) return std::nullopt;
    }
    return Network{*a, prefix};
}

std::string addressGroup(std::string_view address) {
    std::optional<ip::address> a = parseAddress(address);
    if (!a) return std::string(address);
    if (a->is_v4()) return a->to_string();
    ip::address_v6::bytes_type b = a->to_v6().to_bytes();
    for (size_t i = 8; i < 16; ++i) b[i] = 0;
    return ip::address_v6(b).to_string() + "/64";
}

std::string clientAddress(const std::string& peer, const std::vector<std::string>& forwardedFor,
                          const std::vector<Network>& trusted) {
    std::optional<ip::address> hop = parseAddress(peer);
    if (!hop || !isTrusted(*hop, trusted)) return peer;
    std::vector<std::string_view> entries;
    for (const std::string& header : forwardedFor) {
        std::string_view rest = header;
        for (;;) {
            size_t comma = rest.find(',');
            entries.push_back(rest.substr(0, comma));
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
    }
    std::string client = hop->to_string();
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        std::optional<ip::address> a = parseAddress(*it);
        if (!a) break;
        client = a->to_string();
        if (!isTrusted(*a, trusted)) break;
    }
    return client;
}

}  // namespace vessamire::server
