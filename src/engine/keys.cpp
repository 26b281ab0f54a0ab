/*
 * Converts key names to codes and back. Letters, digits and F1 to F12 are worked out by rule, and
 * the other keys come from one table that both directions search. The table lists several
 * spellings for some codes, so "Ctrl" reads as Key::Control but is written back as "Control". An
 * unknown name gives 0 and an unknown code gives an empty string.
 */
#include <array>
#include <cctype>
#include <string>

#include "engine/engine.h"

namespace vessamire {

namespace {

struct Named {
    const char* name;
    int code;
};

// Canonical names first: keyName() gives the first name listed for a code.
constexpr std::array<Named, 23> kNamed{{
    {"Backspace", Key::Backspace}, {"Tab", Key::Tab},         {"Enter", Key::Enter},
    {"Shift", Key::Shift},         {"Control", Key::Control}, {"Alt", Key::Alt},
    {"Escape", Key::Escape},       {"Space", Key::Space},     {"PageUp", Key::PageUp},
    {"PageDown", Key::PageDown},   {"End", Key::End},         {"Home", Key::Home},
    {"Left", Key::Left},           {"Up", Key::Up},           {"Right", Key::Right},
    {"Down", Key::Down},           {"Delete", Key::Delete},
    // Other spellings people type in scripts.
    {"Ctrl", Key::Control},        {"Esc", Key::Escape},      {"Return", Key::Enter},
    {"Del", Key::Delete},          {"PgUp", Key::PageUp},     {"PgDn", Key::PageDown},
}};

bool sameIgnoringCase(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    // Both strings must end together, otherwise "Page" would match "PageUp".
    return i == a.size() && b[i] == 0;
}

}  // namespace

int keyFromName(const std::string& name) {
    if (name.empty()) return 0;
    // Single characters never reach the table or the F-key rule, so "f" is the letter F and
    // name[1] exists further down.
    if (name.size() == 1) {
        unsigned char c = static_cast<unsigned char>(name[0]);
        if (std::isalpha(c)) return std::toupper(c);
        if (std::isdigit(c)) return c;
        if (c == ' ') return Key::Space;
        return 0;
    }
    for (auto& n : kNamed)
        if (sameIgnoringCase(name, n.name)) return n.code;
    if ((name[0] == 'F' || name[0] == 'f') && name.size() <= 3) {
        int n = 0;
        for (size_t i = 1; i < name.size(); ++i) {
            if (!std::isdigit(static_cast<unsigned char>(name[i]))) return 0;
            n = n * 10 + (name[i] - '0');
        }
        // Checking name[1] rejects "F0" and "F01". "F12" gives n = 12 and so Key::F1 + 11.
        if (name[1] != '0' && n >= 1 && n <= 12) return Key::F1 + n - 1;
    }
    return 0;
}

std::string keyName(int code) {
    // Only upper-case letter codes match, the form keyFromName() returns for either case.
    if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9')) return std::string(1, static_cast<char>(code));
    if (code >= Key::F1 && code <= Key::F12) return std::string("F").append(std::to_string(code - Key::F1 + 1));
    for (auto& n : kNamed)
        if (n.code == code) return n.name;
    return "";
}

}  // namespace vessamire
