#pragma once
// Bitmap-font text. Laid out like a classic text field: a 2-pixel gutter on
// every side is part of the measured size, and glyphs start at (2, 2).
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "assets/font.h"
#include "engine/graphics.h"

namespace vessamire {

enum class Align { Left, Center, Right };

struct TextOptions {
    std::string font;     // empty: Text::defaults
    int size = 0;         // 0: default; size / font.nativeSize is the pixel scale
    int color = -1;       // -1: default
    Align align = Align::Left;
    int width = 0;        // box width; 0 sizes the box to the text
    bool wordWrap = false;
    int leading = 0;      // extra pixels between lines
    int leftMargin = 0;
    int indent = 0;       // first line of each paragraph; may be negative
    bool markup = false;  // <name>...</name> colour spans (see Text::setStyle)
};

class Text : public Image {
public:
    struct Defaults {
        std::string font = "7x5";
        int size = 8;
        uint32_t color = 0xEEEEEE;
    };
    static Defaults defaults;
    static void registerFont(const std::string& name, std::shared_ptr<const assets::FontArt> font);
    static bool hasFont(const std::string& name);
    static void setStyle(const std::string& name, uint32_t rgb);

    explicit Text(std::string text = "", TextOptions opts = {});
    Text(std::string text, double x, double y, TextOptions opts = {});

    const std::string& text() const { return text_; }
    void setText(std::string t);
    const TextOptions& options() const { return opts_; }
    void setOptions(const TextOptions& o);
    void setColor(uint32_t rgb);  // the text's own colour (the image tint stays separate)
    void setWidth(int w);

    // Measured size, gutter included.
    int textWidth() const;
    int textHeight() const;
    int width() const override;
    int height() const override;
    // Laid-out lines (for tests and tools).
    std::vector<std::string> lines() const;

    void render(Bitmap& target, Point at, Point camera) override;

private:
    void layout() const;
    std::string text_;
    TextOptions opts_;
    mutable bool dirty_ = true;
    mutable std::shared_ptr<Bitmap> cache_;
    mutable std::vector<std::string> lines_;
    mutable int tw_ = 0, th_ = 0;
    mutable int bw_ = 0;          // box width: opts_.width, or tw_ when that is 0
    mutable unsigned fontGen_ = 0;  // fonts and styles this layout was made with
};

}  // namespace vessamire
