/*
 * Builds an unused name for a damaged store from the current UTC time and a caller's test for
 * names in use.
 */
#include "platform/aside_name.h"

#include <ctime>

namespace vessamire {

namespace {

std::string timestamp() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

}  // namespace

std::string asideName(const std::string& name, const std::function<bool(const std::string&)>& taken) {
    const std::string base = name + ".damaged-" + timestamp();
    std::string target = base;
    // The time is read once, so retries differ only in the suffix; the loop ends when taken() says
    // no.
    for (int n = 2; taken(target); ++n) target = base + "-" + std::to_string(n);
    return target;
}

}  // namespace vessamire
