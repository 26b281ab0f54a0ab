/*
 * Lays out and draws bitmap-font text. Setters only mark a Text dirty; the measuring methods,
 * lines() and render() call layout(), which rebuilds when the text, its options or the shared
 * registry of fonts and styles has changed. A rebuild parses the string into coloured paragraphs,
 * looks up glyphs and advances, wraps the paragraphs into lines, measures them and paints a new
 * bitmap. render() then hands that bitmap to Image for drawing.
 */
#include "engine/text.h"

#include <algorithm>
#include <limits>

namespace vessamire {

Text::Defaults Text::defaults;

namespace {

struct Registry {
    std::map<std::string, std::shared_ptr<const assets::FontArt>> fonts;
    std::map<std::string, uint32_t> styles;
    unsigned generation = 1;  // bumped on every change so cached layouts redo themselves
};

// The static is created on the first call, so fonts and styles can be registered even while other
// globals are still being initialised.
Registry& registry() {
    static Registry r;
    return r;
}

constexpr int kGutter = 2;

// Lives only during one layout(); glyph points into the font held by the registry.
struct Item {
    uint32_t cp;
    uint32_t rgb;
    const assets::Glyph* glyph = nullptr;  // looked up once per layout
    int advance = 0;
};

struct Line {
    std::vector<Item> items;
    long start = 0;  // left margin plus indent, before alignment
    long width = 0;  // sum of advances (long: no overflow on absurd input)
};

// Decodes one UTF-8 sequence at s[i]; malformed bytes become U+FFFD, one byte each.
uint32_t decodeUtf8(const std::string& s, size_t& i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
        ++i;
        return c;
    }
    // The lead byte's high bits give the length: 110 means 2, 1110 means 3, 11110 means 4. A stray
    // continuation byte gives 0, and a sequence cut off by the end of the string is rejected too.
    int len = (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > s.size()) {
        ++i;
        return 0xFFFD;
    }
    // The mask keeps the lead byte's payload bits. For C3 A9, len is 2 and the mask 0x1F, so cp
    // starts as 3 and becomes (3 << 6) | 0x29 = 0xE9.
    uint32_t cp = c & (0x7F >> len);
    for (int k = 1; k < len; ++k) {
        unsigned char cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    i += len;
    return cp;
}

void encodeUtf8(uint32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Splits the text into paragraphs of coloured characters, reading colour
// tags when markup is on. Tags that name no style stay as written.
std::vector<std::vector<Item>> parse(const std::string& text, uint32_t color, bool markup,
                                     const std::map<std::string, uint32_t>& styles) {
    // Starts with one paragraph, so empty text still yields one line, and a final line break adds
    // an empty one.
    std::vector<std::vector<Item>> paras(1);
    // Declared outside the loop, so a style left open carries on into the following paragraphs.
    std::vector<std::pair<std::string, uint32_t>> open;  // style stack
    auto current = [&] { return open.empty() ? color : open.back().second; };
    size_t i = 0;
    while (i < text.size()) {
        char ch = text[i];
        if (ch == '\n' || ch == '\r') {
            // "\r\n" is one break.
            if (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            ++i;
            paras.emplace_back();
            continue;
        }
        // Whenever a check in here fails, control falls through and the '<' is decoded as an
        // ordinary character.
        if (markup && ch == '<') {
            size_t close = text.find('>', i + 1);
            if (close != std::string::npos) {
                std::string tag = text.substr(i + 1, close - i - 1);
                bool closing = !tag.empty() && tag[0] == '/';
                std::string name = closing ? tag.substr(1) : tag;
                auto st = styles.find(name);
                if (st != styles.end()) {
                    if (!closing) {
                        open.emplace_back(name, st->second);
                        i = close + 1;
                        continue;
                    }
                    auto it = std::find_if(open.rbegin(), open.rend(), [&](auto& o) { return o.first == name; });
                    if (it != open.rend()) {
                        // Closing a style also drops those opened inside it: with a and b open,
                        // "/a" removes both. std::next(it).base() is the forward iterator to the
                        // element that the reverse iterator it refers to.
                        open.erase(std::next(it).base(), open.end());
                        i = close + 1;
                        continue;
                    }
                }
            }
        }
        uint32_t cp = decodeUtf8(text, i);
        // As a space, a tab is also a place where wrapParagraph() can break the line.
        if (cp == '\t') cp = ' ';
        paras.back().push_back({cp, current()});
    }
    return paras;
}

class Metrics {
public:
    Metrics(const assets::FontArt* font, int scale) : font_(font), scale_(scale) {}

    const assets::Glyph* glyph(uint32_t cp) const {
        if (!font_) return nullptr;
        auto it = font_->glyphs.find(cp);
        if (it != font_->glyphs.end()) return &it->second;
        // A missing space must not become '?'; advance() gives it the font's spaceAdvance instead.
        if (cp == ' ') return nullptr;
        it = font_->glyphs.find('?');  // missing characters show as '?'
        return it != font_->glyphs.end() ? &it->second : nullptr;
    }

    int advance(uint32_t cp) const {
        if (!font_) return 0;
        const assets::Glyph* g = glyph(cp);
        if (g) return g->advance * scale_;
        return cp == ' ' ? font_->spaceAdvance * scale_ : 0;
    }

private:
    const assets::FontArt* font_;
    int scale_;
};

// Greedy word wrap at spaces. A word that does not fit on a line of its own
// still gets one (and overflows); spaces at a break are dropped.
void wrapParagraph(const std::vector<Item>& para, const TextOptions& o, bool wrap, std::vector<Line>& out) {
    // Right edge for glyphs, measured from the box's left side. The left gutter is therefore added
    // to right below, not subtracted here.
    const int limit = wrap ? o.width - kGutter : std::numeric_limits<int>::max();
    Line cur;
    cur.start = static_cast<long>(o.leftMargin) + o.indent;
    // Lets the paragraph's first word through even when it is too wide, and keeps the spaces typed
    // before it.
    bool hasWord = false;
    std::vector<Item> spaces;
    long spacesW = 0;
    size_t i = 0;
    while (i < para.size()) {
        if (para[i].cp == ' ') {
            spaces.push_back(para[i]);
            spacesW += para[i].advance;
            ++i;
            continue;
        }
        size_t j = i;
        long wordW = 0;
        while (j < para.size() && para[j].cp != ' ') wordW += para[j++].advance;
        // With width 40, no margins and advances of 6, "abc def" has limit 38. The first word ends
        // at 2 + 18 = 20; the second would end at 2 + 18 + 6 + 18 = 44, so it moves to a new line.
        long right = static_cast<long>(kGutter) + cur.start + cur.width + spacesW + wordW;
        if (hasWord && right > limit) {
            out.push_back(std::move(cur));
            cur = Line{};
            // The indent applies to the first line only.
            cur.start = o.leftMargin;
            spaces.clear();
            spacesW = 0;
        }
        // Spaces are held back until the next word's line is known, so they join it only if no
        // break came between.
        cur.items.insert(cur.items.end(), spaces.begin(), spaces.end());
        cur.width += spacesW;
        spaces.clear();
        spacesW = 0;
        cur.items.insert(cur.items.end(), para.begin() + i, para.begin() + j);
        cur.width += wordW;
        hasWord = true;
        i = j;
    }
    // Trailing spaces stay on the paragraph's last line, as typed.
    cur.items.insert(cur.items.end(), spaces.begin(), spaces.end());
    cur.width += spacesW;
    // Runs for an empty paragraph as well, which is how blank lines keep their height.
    out.push_back(std::move(cur));
}

// Rounds down for negative values too: -3 gives -2, where plain division gives -1. Layout needs
// this when centring a line wider than its box.
long floorDiv2(long v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

}  // namespace

void Text::registerFont(const std::string& name, std::shared_ptr<const assets::FontArt> font) {
    auto& r = registry();
    // A null font unregisters the name. Either way the new generation makes each Text lay itself
    // out again when next measured or drawn.
    if (font)
        r.fonts[name] = std::move(font);
    else
        r.fonts.erase(name);
    ++r.generation;
}

bool Text::hasFont(const std::string& name) { return registry().fonts.count(name) > 0; }

void Text::setStyle(const std::string& name, uint32_t rgb) {
    auto& r = registry();
    r.styles[name] = rgb & 0xFFFFFF;
    ++r.generation;
}

namespace {
// Replaces the "use the default" markers with the current defaults. The values are copied, so
// later changes to Text::defaults do not reach these options until setOptions() is called again.
TextOptions resolve(TextOptions o) {
    if (o.font.empty()) o.font = Text::defaults.font;
    if (o.size <= 0) o.size = Text::defaults.size;
    if (o.color < 0) o.color = static_cast<int>(Text::defaults.color & 0xFFFFFF);
    return o;
}
}  // namespace

Text::Text(std::string text, TextOptions opts) : text_(std::move(text)), opts_(resolve(std::move(opts))) {}

Text::Text(std::string text, double x, double y, TextOptions opts) : Text(std::move(text), std::move(opts)) {
    this->x = x;
    this->y = y;
}

void Text::setText(std::string t) {
    if (t == text_) return;
    text_ = std::move(t);
    dirty_ = true;
}

// Marks the layout dirty without comparing, unlike the other setters, which keep the cache when
// nothing changes.
void Text::setOptions(const TextOptions& o) {
    opts_ = resolve(o);
    dirty_ = true;
}

void Text::setColor(uint32_t rgb) {
    // Masked before comparing, so a value that differs only in its top byte causes no new layout.
    int c = static_cast<int>(rgb & 0xFFFFFF);
    if (c == opts_.color) return;
    opts_.color = c;
    dirty_ = true;
}

void Text::setWidth(int w) {
    if (w == opts_.width) return;
    opts_.width = w;
    dirty_ = true;
}

int Text::textWidth() const {
    layout();
    return tw_;
}

int Text::textHeight() const {
    layout();
    return th_;
}

// The box width, which differs from textWidth() when a fixed width is set.
int Text::width() const {
    layout();
    return bw_;
}

int Text::height() const {
    layout();
    return th_;
}

// Text as laid out: recognised tags are gone, tabs are spaces and malformed bytes appear as
// U+FFFD.
std::vector<std::string> Text::lines() const {
    layout();
    return lines_;
}

void Text::layout() const {
    const Registry& reg = registry();
    if (!dirty_ && fontGen_ == reg.generation && cache_) return;
    dirty_ = false;
    fontGen_ = reg.generation;

    // An unknown font falls back to the default one; with neither, text takes room but shows nothing.
    const assets::FontArt* font = nullptr;
    auto it = reg.fonts.find(opts_.font);
    if (it == reg.fonts.end()) it = reg.fonts.find(defaults.font);
    if (it != reg.fonts.end()) font = it->second.get();

    // The scale is a whole number: with a native size of 8, size 16 gives 2, size 12 gives 1, and
    // size 4 gives 0, raised to 1.
    int native = font && font->nativeSize > 0 ? font->nativeSize : 8;
    // Capped so that bad sizes cannot overflow the layout arithmetic.
    int scale = std::clamp(opts_.size / native, 1, 64);
    int lineH = (font && font->lineHeight > 0 ? font->lineHeight : native) * scale;
    Metrics m(font, scale);

    // Without a fixed width there is nothing to wrap against, so wordWrap alone has no effect.
    bool wrap = opts_.wordWrap && opts_.width > 0;
    std::vector<Line> lines;
    for (auto& para : parse(text_, static_cast<uint32_t>(opts_.color), opts_.markup, reg.styles)) {
        // Must come before wrapping, which sums these advances.
        for (auto& item : para) {
            item.glyph = m.glyph(item.cp);
            item.advance = m.advance(item.cp);
        }
        wrapParagraph(para, opts_, wrap, lines);
    }

    long widest = 0;
    for (auto& l : lines) widest = std::max<long>(widest, static_cast<long>(l.start) + l.width);
    tw_ = static_cast<int>(std::min<long>(widest + 2 * kGutter, 1 << 20));
    long n = static_cast<long>(lines.size());
    // Leading goes between lines only: three lines of height 8 with leading 2 give 4 + 24 + 4 =
    // 32. The clamp below stops a strongly negative leading from shrinking the height under the
    // two gutters.
    long h = 2 * kGutter + n * lineH + (n - 1) * opts_.leading;
    th_ = static_cast<int>(std::clamp<long>(h, 2 * kGutter, 1 << 20));
    bw_ = opts_.width > 0 ? opts_.width : tw_;

    lines_.clear();
    // Guard the cache against absurd sizes (a huge box width from bad data).
    int cw = std::min(bw_, 4096), ch = std::min(th_, 4096);
    // A new bitmap each time: one already handed out may still be drawn from.
    cache_ = std::make_shared<Bitmap>(cw, ch, 0);
    Pixel* px = cache_->data();
    for (size_t li = 0; li < lines.size(); ++li) {
        const Line& l = lines[li];
        std::string s;
        for (auto& item : l.items) encodeUtf8(item.cp, s);
        lines_.push_back(std::move(s));

        // Uses the full bw_, not the capped bitmap width, so the cap clips the picture without
        // moving the text. In a 40-pixel box, a centred line of width 18 starts at 2 + (36 - 18) /
        // 2 = 11.
        long left = kGutter + l.start, right = static_cast<long>(bw_) - kGutter;
        long x = left;
        if (opts_.align == Align::Right)
            x = right - l.width;
        else if (opts_.align == Align::Center)
            x = left + floorDiv2(right - left - l.width);
        long top = kGutter + static_cast<long>(li) * (static_cast<long>(lineH) + opts_.leading);
        for (auto& item : l.items) {
            const assets::Glyph* g = item.glyph;
            // A glyph whose bitmap is shorter than its size claims is skipped, not read past.
            if (g && x < cw && top < ch && g->w > 0 && g->h > 0 &&
                g->on.size() >= static_cast<size_t>(g->w) * g->h) {
                // Fills the top byte, so inked pixels differ from the bitmap's zero background
                // even when the colour is black.
                const Pixel p = 0xFF000000u | item.rgb;
                for (int gy = 0; gy < g->h; ++gy) {
                    const uint8_t* ink = &g->on[static_cast<size_t>(gy) * g->w];
                    for (int sy = 0; sy < scale; ++sy) {
                        // Can be negative through yOffset or a negative leading, hence the check
                        // on both ends.
                        long py = top + (static_cast<long>(g->yOffset) + gy) * scale + sy;
                        if (py < 0 || py >= ch) continue;
                        Pixel* row = px + static_cast<size_t>(py) * cw;
                        for (int gx = 0; gx < g->w; ++gx) {
                            if (!ink[gx]) continue;
                            // Each inked dot becomes a scale by scale block: at scale 2, gx 3
                            // fills columns x + 6 and x + 7.
                            for (int sx = 0; sx < scale; ++sx) {
                                long pxl = x + static_cast<long>(gx) * scale + sx;
                                if (pxl >= 0 && pxl < cw) row[pxl] = p;
                            }
                        }
                    }
                }
            }
            // Advances even when the glyph was skipped, so the drawn line agrees with its measured
            // width.
            x += item.advance;
        }
    }
}

void Text::render(Bitmap& target, Point at, Point camera) {
    if (!visible) return;
    layout();
    // layout() may have replaced the bitmap, so Image's source and clip are brought up to date
    // before drawing.
    if (source_ != cache_) source_ = cache_;
    clip_ = {0, 0, cache_->width(), cache_->height()};
    Image::render(target, at, camera);
}

}  // namespace vessamire
