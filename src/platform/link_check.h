#pragma once
// Which addresses the hosts open: a link to the web or a mail, by its scheme in
// any case; nothing else (a file, a script) is opened from the game.
#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <string>

namespace vessamire {

inline bool hasScheme(const std::string& url, std::initializer_list<const char*> schemes) {
    std::string lower = url.substr(0, 8);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const char* s : schemes)
        if (lower.rfind(s, 0) == 0) return true;
    return false;
}

inline bool isOpenableLink(const std::string& url) { return hasScheme(url, {"http://", "https://", "mailto:"}); }

}  // namespace vessamire
