#include "platform/store_text.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace vessamire {

namespace {

// Deeper than any store we write; text nested past this is treated as damaged
// so that printing it later cannot exhaust the stack.
constexpr int kMaxDepth = 256;

// Whether a JSON number token is too large for a double (one too small reads
// as 0). strtod, as the browser's library has no from_chars for doubles; its
// characters are digits, signs, points and exponents, which read the same in
// any locale the game runs in.
bool overflows(std::string_view token) {
    const std::string copy(token);
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(copy.c_str(), &end);
    return end == copy.c_str() + copy.size() && errno == ERANGE && std::isinf(v);
}

// One pass over a store's text before it is parsed: how deeply it nests, and
// numbers too large for a double, which are written as the largest that fits
// (the parser would otherwise refuse the whole file for one such value). Text
// inside strings is left alone. Linear in the text.
std::string prepareText(std::string text, bool& tooDeep) {
    static const std::string kLargest = "1.7976931348623157e308";
    std::string out;
    size_t copied = 0;  // text[0, copied) is already in out (only once a number was rewritten)
    int depth = 0;
    tooDeep = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '"') {
            for (++i; i < text.size() && text[i] != '"'; ++i)
                if (text[i] == '\\') ++i;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxDepth) {
                tooDeep = true;
                return text;
            }
        } else if (c == ']' || c == '}') {
            --depth;
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            size_t end = text.find_first_not_of("0123456789+-.eE", i);
            if (end == std::string::npos) end = text.size();
            std::string_view token(text.data() + i, end - i);
            if (overflows(token)) {
                out.append(text, copied, i - copied);
                if (c == '-') out += '-';
                out += kLargest;
                copied = end;
            }
            i = end - 1;
        }
    }
    if (copied == 0) return text;
    out.append(text, copied, std::string::npos);
    return out;
}

}  // namespace

std::optional<std::string> storeText(const nlohmann::json& data, std::string& error) {
    try {
        std::string text = data.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        text += '\n';
        if (text.size() > kMaxStoreTextBytes) {
            // Written, it could not be read back: the last good copy stays instead.
            error = std::to_string(text.size()) + " bytes, more than the " + std::to_string(kMaxStoreTextBytes) +
                    " a store may be";
            return std::nullopt;
        }
        return text;
    } catch (const std::exception& e) {
        error = e.what();
        return std::nullopt;
    }
}

const char* readStoreText(std::string text, nlohmann::json& out) {
    // The parser would stop at a NUL and take what came before it for the whole
    // store; JSON never holds one (a string's is written \u0000).
    if (text.find('\0') != std::string::npos) return "not JSON";
    bool tooDeep = false;
    text = prepareText(std::move(text), tooDeep);
    if (tooDeep) return "nested too deeply";
    nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
    if (parsed.is_discarded()) return "not JSON";
    if (!parsed.is_object()) return "not a JSON object";
    out = std::move(parsed);
    return nullptr;
}

}  // namespace vessamire
