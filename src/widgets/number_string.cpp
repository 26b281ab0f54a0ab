/*
 * Joins a prefix, a whole number and a suffix into one string and passes it to a single write
 * callback. The constructor, the setters and binding all end in update, which rebuilds the string
 * before writing it.
 */
#include "widgets/number_string.h"

#include <cmath>
#include <limits>

#include "engine/text.h"

namespace vessamire {

NumberString::NumberString(long long value, std::string prefix, std::string suffix)
    : m_prefix(std::move(prefix)), m_value(value), m_suffix(std::move(suffix)) {
    update();
}

void NumberString::bind(std::shared_ptr<Text> target) {
    if (!target) {
        // Binding null unbinds; the text is still kept up to date.
        m_write = nullptr;
        return;
    }
    // The callback shares ownership, so the target lives at least as long as the binding.
    bind([target](const std::string& t) { target->setText(t); });
}

void NumberString::bind(std::function<void(const std::string&)> write) {
    m_write = std::move(write);
    update();
}

void NumberString::setValue(double v) {
    // Out-of-range or NaN values would make the cast undefined; keep the nearest that fits.
    constexpr double lo = static_cast<double>(std::numeric_limits<long long>::min());
    // As a double this rounds up to 2^63, one past the largest long long, so the test below must
    // be >= and not >.
    constexpr double hi = static_cast<double>(std::numeric_limits<long long>::max());
    if (std::isnan(v)) return;
    const long long whole = v <= lo ? std::numeric_limits<long long>::min()
                          : v >= hi ? std::numeric_limits<long long>::max()
                                    : static_cast<long long>(std::trunc(v));
    if (whole == m_value) return;
    m_value = whole;
    update();
}

void NumberString::setPrefix(std::string p) {
    m_prefix = std::move(p);
    update();
}

void NumberString::setSuffix(std::string s) {
    m_suffix = std::move(s);
    update();
}

void NumberString::update() {
    m_text = m_prefix + std::to_string(m_value) + m_suffix;
    if (m_write) m_write(m_text);
}

}  // namespace vessamire
