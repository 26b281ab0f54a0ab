#pragma once
// A text of the form prefix, number, suffix kept in step with the number, and
// written to a bound text whenever it changes (the panel counts the total up with it).
#include <functional>
#include <memory>
#include <string>

namespace vessamire {

class Text;

class NumberString {
public:
    explicit NumberString(long long value = 0, std::string prefix = "", std::string suffix = "");

    // Writes the current text to `target` now and on every change from then on.
    void bind(std::shared_ptr<Text> target);
    // The same for any text property: `write` receives each new text.
    void bind(std::function<void(const std::string&)> write);

    long long value() const { return m_value; }
    // A fraction is cut toward zero; the value it already has changes nothing.
    void setValue(double v);
    const std::string& prefix() const { return m_prefix; }
    void setPrefix(std::string p);
    const std::string& suffix() const { return m_suffix; }
    void setSuffix(std::string s);
    const std::string& text() const { return m_text; }

    // Recomputes the text and writes it to the target when bound.
    void update();

private:
    std::string m_prefix;
    long long m_value = 0;
    std::string m_suffix;
    std::string m_text;
    std::function<void(const std::string&)> m_write;
};

}  // namespace vessamire
