#include "server/log_text.h"

#include <algorithm>
#include <vector>

namespace vessamire::server {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// %XX decoded, as libpq reads a URL; anything else as it stands.
std::string percentDecoded(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        int hi = i + 2 < s.size() ? hexValue(s[i + 1]) : -1, lo = hi >= 0 ? hexValue(s[i + 2]) : -1;
        if (s[i] == '%' && lo >= 0) {
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Every text in `connection` that may be a password, as written and decoded. A URL too broken to
// read still has its user part taken at face value, so more is hidden rather than less.
std::vector<std::string> passwords(std::string_view connection) {
    std::vector<std::string> found;
    auto add = [&](std::string_view p) {
        if (p.size() >= 2 && (p.front() == '\'' || p.front() == '"') && p.back() == p.front())
            p = p.substr(1, p.size() - 2);
        if (p.empty()) return;
        found.emplace_back(p);
        found.push_back(percentDecoded(p));
    };
    if (size_t scheme = connection.find("://"); scheme != std::string_view::npos) {
        std::string_view rest = connection.substr(scheme + 3);
        rest = rest.substr(0, rest.find('?'));
        if (size_t at = rest.rfind('@'); at != std::string_view::npos) {
            std::string_view user = rest.substr(0, at);
            if (size_t colon = user.find(':'); colon != std::string_view::npos) add(user.substr(colon + 1));
        }
    }
    // password=... as a URL parameter or in key=value text.
    const std::string_view key = "password";
    for (size_t at = connection.find(key); at != std::string_view::npos; at = connection.find(key, at + 1)) {
        if (at > 0 && std::string_view("?& \t").find(connection[at - 1]) == std::string_view::npos) continue;
        size_t v = at + key.size();
        while (v < connection.size() && connection[v] == ' ') ++v;
        if (v >= connection.size() || connection[v] != '=') continue;
        ++v;
        while (v < connection.size() && connection[v] == ' ') ++v;
        size_t end = v;
        if (end < connection.size() && connection[end] == '\'') {
            end = connection.find('\'', end + 1);
            end = end == std::string_view::npos ? connection.size() : end + 1;
        } else {
            while (end < connection.size() && connection[end] != '&' && connection[end] != ' ' && connection[end] != '\t')
                ++end;
        }
        add(connection.substr(v, end - v));
    }
    // The longest first, so that no part of a longer one is left behind.
    std::sort(found.begin(), found.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    return found;
}

}  // namespace

std::string logLine(std::string_view message, std::string_view connection) {
    std::string text(message);
    for (const std::string& p : passwords(connection))
        for (size_t at = text.find(p); at != std::string::npos; at = text.find(p, at + 3)) text.replace(at, p.size(), "***");
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r') {
            out += text[i];
            continue;
        }
        while (i + 1 < text.size() && std::string_view("\r\n\t ").find(text[i + 1]) != std::string_view::npos) ++i;
        while (!out.empty() && (out.back() == ' ' || out.back() == '\t')) out.pop_back();
        if (!out.empty() && i + 1 < text.size()) out += "; ";
    }
    while (!out.empty() && std::string_view(" \t").find(out.back()) != std::string_view::npos) out.pop_back();
    return out;
}

}  // namespace vessamire::server
