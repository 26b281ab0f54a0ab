// Renders every embedded picture and a specimen of every font into PNGs, scaled up,
// so the art can be looked at while it is drawn.
// usage: vessamire-artview OUTDIR [SCALE [TITLE]]
// Writes pictures.png, fonts.png, scene.png (a level and the menu), scene1x.png and NAME.png for each picture.
#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "assets/png.h"

#include "content/library.h"

namespace {

using vessamire::assets::FontArt;
using vessamire::assets::Picture;

// Colours are 0xRRGGBB with an empty top byte: Canvas puts full alpha in itself. Used as a tint
// they are multipliers, so WHITE turns a full channel of 255 into 238 and not 255.
constexpr uint32_t BLACK = 0x202020, PINK = 0xFF3366, WHITE = 0xEEEEEE, GREY = 0x787878;

// An opaque picture in memory, stored row after row as 0xAARRGGBB. rect, draw and text all end in
// blend, the one place that clips, so callers may draw past the edges.
struct Canvas {
    int w, h;
    std::vector<uint32_t> px;
    // The cast makes the product a size_t before it is taken, and the OR makes the background
    // opaque.
    Canvas(int w_, int h_, uint32_t bg) : w(w_), h(h_), px(static_cast<size_t>(w_) * h_, 0xFF000000u | bg) {}

    // Lays one colour over a pixel by its alpha, in whole numbers rounded down. A channel of 200
    // at alpha 128 over 32 gives (200 * 128 + 32 * 127) / 255 = 116.
    void blend(int x, int y, uint32_t argb) {
        if (x < 0 || y < 0 || x >= w || y >= h) return;
        uint32_t a = argb >> 24;
        if (!a) return;
        uint32_t& d = px[static_cast<size_t>(y) * w + x];
        auto mix = [&](int s) {
            uint32_t sc = (argb >> s) & 255, dc = (d >> s) & 255;
            return ((sc * a + dc * (255 - a)) / 255) << s;
        };
        // The right side is worked out in full before d is written, so the three mixes read the
        // old pixel. The result is opaque whatever alpha came in.
        d = 0xFF000000u | mix(16) | mix(8) | mix(0);
    }
    void rect(int x, int y, int rw, int rh, uint32_t rgb) {
        for (int j = 0; j < rh; ++j)
            for (int i = 0; i < rw; ++i) blend(x + i, y + j, 0xFF000000u | rgb);
    }
    // Tint multiplies each channel, as the engine does.
    void draw(const Picture& p, int x, int y, uint32_t tint = 0xFFFFFF, int sx = 0, int sy = 0, int sw = -1,
              int sh = -1, double alpha = 1.0) {
        // A width left out means the full picture width, not what remains to the right of sx, so a
        // caller that gives sx must give sw as well. The same goes for sy and sh.
        if (sw < 0) sw = p.w;
        if (sh < 0) sh = p.h;
        for (int j = 0; j < sh; ++j)
            for (int i = 0; i < sw; ++i) {
                uint32_t c = p.at(sx + i, sy + j);
                // A tint channel of 255 leaves the picture's channel as it was (c * 255 / 255);
                // anything lower darkens it.
                uint32_t r = ((c >> 16) & 255) * ((tint >> 16) & 255) / 255;
                uint32_t g = ((c >> 8) & 255) * ((tint >> 8) & 255) / 255;
                uint32_t b = (c & 255) * (tint & 255) / 255;
                // alpha has to stay within 0 to 1, because the result is shifted into the top byte
                // and must fit in 8 bits. A solid pixel at 0.5 becomes 127.
                uint32_t a = static_cast<uint32_t>((c >> 24) * alpha);
                blend(x + i, y + j, a << 24 | r << 16 | g << 8 | b);
            }
    }
    // Returns the advance width drawn; k is the pixel scale.
    int text(const FontArt& f, const std::string& s, int x, int y, uint32_t rgb, int k = 1) {
        int x0 = x;
        for (size_t i = 0; i < s.size(); ++i) {
            // Through unsigned char, so that a byte above 127 does not become a huge code where
            // char is signed. Text is taken byte by byte, not as UTF-8.
            uint32_t c = static_cast<unsigned char>(s[i]);
            if (c == '\n') {
                x = x0;
                y += f.lineHeight * k;
                continue;
            }
            // An inked glyph pixel becomes a k by k square. yOffset is in font pixels, so it is
            // scaled along with the rest.
            const auto& g = f.glyphOr(c);
            for (int gy = 0; gy < g.h; ++gy)
                for (int gx = 0; gx < g.w; ++gx)
                    if (g.ink(gx, gy)) rect(x + gx * k, y + (g.yOffset + gy) * k, k, k, rgb);
            x += g.advance * k;
        }
        // x went back to x0 at a newline, so for text of several lines this is the width of the
        // last one only.
        return x - x0;
    }
    // The width that text would return for a single line at scale 1. A newline gets no special
    // treatment here, so measure one line at a time.
    static int measure(const FontArt& f, const std::string& s) {
        int x = 0;
        for (char c : s) x += f.glyphOr(static_cast<unsigned char>(c)).advance;
        return x;
    }

    bool save(const std::string& path, int scale) const {
        return vessamire::assets::writePng(path, w, h, px.data(), scale);
    }
};

// Every picture, untinted and under each tint the game gives it, with frame guides.
Canvas pictures(const FontArt& label) {
    // The sheet has a fixed size and blend drops what falls outside it, so more or larger art may
    // need more room here.
    Canvas c(260, 300, BLACK);
    int y = 2;
    for (const std::string& name : vessamire::assets::pictureNames()) {
        const Picture& p = vessamire::assets::picture(name);
        c.text(label, name + " " + std::to_string(p.w) + "x" + std::to_string(p.h), 2, y, GREY);
        y += 10;
        int x = 2;
        for (uint32_t tint : {0xFFFFFFu, PINK, WHITE, GREY}) {
            // The copies are equally wide, so the first that does not fit ends the row. At 80
            // pixels wide they start at 2, 88 and 174; a fourth would start at 260, so it is left
            // out.
            if (x + p.w > c.w) break;
            c.draw(p, x, y, tint);
            x += p.w + 6;
        }
        y += p.h + 4;
    }
    return c;
}

Canvas fonts(const std::vector<std::string>& names, int w, int h) {
    std::string ascii;
    for (int ch = 32; ch < 127; ++ch) ascii += static_cast<char>(ch);
    Canvas c(w, h, BLACK);
    int y = 2;
    for (const std::string& name : names) {
        const FontArt& f = vessamire::assets::font(name);
        c.text(vessamire::assets::font("7x5"), name, 2, y, GREY);
        y += 10;
        // The 95 printable characters make rows of 32, 32 and 31; substr cuts the last one short
        // by itself.
        for (size_t i = 0; i < ascii.size(); i += 32) {
            c.text(f, ascii.substr(i, 32), 2, y, WHITE);
            y += f.lineHeight + 1;
        }
        c.text(f, "Vessamire: Clicks: 12/29 (4/10) Level 7 Best possible! 99%", 2, y, PINK);
        y += f.lineHeight + 1;
        c.text(f, "The quick brown fox jumps over the lazy dog. Thanks for playing!", 2, y, WHITE);
        y += f.lineHeight + 4;
    }
    return c;
}

// A level and a menu at the smallest screen, as the player first sees them.
Canvas scene() {
    const int W = 120, H = 100;
    // Two screens side by side with a gap of 4 pixels: the level starts at 0 and the menu at W + 4
    // = 124.
    Canvas c(W * 2 + 4, H, 0x101010);
    const FontArt& f = vessamire::assets::font("7x5");
    const Picture& heart = vessamire::assets::picture("HEART");
    const Picture& cog = vessamire::assets::picture("COG");
    auto screen = [&](int ox) { c.rect(ox, 0, W, H, BLACK); };

    // Level: toolbar, board with a cog and hearts, counter, skip, hint.
    screen(0);
    int x = 0;
    for (const char* icon : {"MENU", "AUDIO", "RESET", "UNDO", "REDO"}) {
        const Picture& p = vessamire::assets::picture(icon);
        uint32_t tint = std::string(icon) == "UNDO" || std::string(icon) == "REDO" ? GREY : WHITE;
        c.draw(p, x + 1, 0, tint);
        // Drawn after its icon and at the same place, so the mute mark lies on top.
        if (std::string(icon) == "AUDIO") c.draw(vessamire::assets::picture("AUDIO_MUTE"), x + 1, 0, PINK);
        x += p.w + 2;
    }
    std::string label = "Level 4";
    // The label sits 2 pixels inside a box 4 wider than itself, whose right edge is at W + 1. The
    // sum comes to W - 1 less the text width, so the text ends at 119.
    c.text(f, label, W + 1 - (Canvas::measure(f, label) + 4) + 2, 2, WHITE);
    const int bx = (W - 96) / 2, by = (H - 96) / 2;
    auto cogAt = [&](int cx, int cy, uint32_t tint) { c.draw(cog, bx + cx - 8, by + cy - 8, tint, 64, 0, 16, 16); };
    // Takes the heart's centre. The sheet holds 8-pixel frames, the beating ones four frames after
    // the resting ones: rot 2 while beating starts at (2 + 4) * 8 = 48.
    auto heartAt = [&](int hx, int hy, int rot, bool beat) {
        uint32_t tint = rot == 0 ? PINK : WHITE;
        c.draw(heart, bx + hx - 4, by + hy - 4, tint, (rot + 4 * beat) * 8, 0, 8, 8);
    };
    // Cogs on cell corners, hearts on the cells around them, one cog hovered.
    const int cogs[][2] = {{24, 24}, {56, 24}, {40, 48}, {72, 48}};
    for (int i = 0; i < 4; ++i) cogAt(cogs[i][0], cogs[i][1], i == 1 ? PINK : WHITE);
    // A fixed seed, so the drawing is the same on every run.
    unsigned seed = 7;
    for (int cy = 12; cy < 64; cy += 8)
        for (int cx = 12; cx < 88; cx += 8) {
            bool near = false;
            // Cells are 8 apart and lie 4 or 12 from a cog's centre, so "under 16" picks the 4 by
            // 4 block around it. One flag for all cogs means a cell shared by two blocks is drawn
            // once.
            for (auto& cg : cogs) near |= std::abs(cx - cg[0]) < 16 && std::abs(cy - cg[1]) < 16;
            if (!near) continue;
            seed = seed * 1103515245u + 12345u;
            // The remainders 0 to 4 become 0, 1, 2, 3, 0, so orientation 0, the pink one, comes up
            // about twice as often as each other one.
            int rot = (seed >> 16) % 5 % 4;
            heartAt(cx + 4 - 4, cy + 4 - 4, rot, cx == 52 && cy == 44);
        }
    const Picture& hint = vessamire::assets::picture("R_RESETS_TEXT");
    c.draw(hint, bx + 48 - hint.w / 2, by + 74);
    c.text(f, "Clicks: 3/7", 2, H - 9, WHITE);
    c.draw(vessamire::assets::picture("SKIP"), W - 8, H - 10, WHITE);

    // Menu: title over the faint cog, entries, undo hint.
    const int mx = W + 4;
    screen(mx);
    const FontArt& romance = vessamire::assets::font("romance");
    std::string title = "Vessamire";
    int tw = Canvas::measure(romance, title) + 4, th = romance.lineHeight + 4;
    // Drawn before the title, so that the letters lie over the half-transparent cog.
    c.draw(cog, mx + W / 2 - 8, th / 2 + 3 - 8, WHITE, 64, 0, 16, 16, 0.5);
    c.text(romance, title, mx + (W - tw) / 2 + 2, 2, PINK);
    int ey = th + 4;
    for (const char* e : {"Resume", "Level Select", "Credits", "Get mobile version"}) {
        int ew = Canvas::measure(f, e) + 4;
        c.text(f, e, mx + (W - ew) / 2 + 2, ey + 2, std::string(e) == "Credits" ? PINK : WHITE);
        ey += 12;
    }
    const Picture& undo = vessamire::assets::picture("UNDO_HINT_TEXT");
    c.draw(undo, mx + W / 2 - undo.w / 2, ey + 4);
    std::string ctrl = "(or Ctrl+Z)";
    int cw = Canvas::measure(f, ctrl) + 4;
    int cx = mx + W / 2 - cw / 2 + 2;
    // text returns the width it drew, so the three parts in two colours join up as if they were
    // one string, which is how cw was measured.
    cx += c.text(f, "(or ", cx, ey + 12 + 2, WHITE);
    cx += c.text(f, "Ctrl+Z", cx, ey + 14, PINK);
    c.text(f, ")", cx, ey + 14, WHITE);
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: vessamire-artview OUTDIR [SCALE [TITLE]]\n");
        return 2;
    }
    std::string dir = argv[1];
    // atoi gives 0 for text that is no number, and max lifts that and negative values to 1.
    int scale = argc > 2 ? std::max(1, std::atoi(argv[2])) : 4;
    try {
        const FontArt& label = vessamire::assets::font("7x5");
        // The first save that fails stops this chain, and the "ok &&" before later saves then
        // skips them too, so one message at the end is enough.
        bool ok = pictures(label).save(dir + "/pictures.png", scale) && fonts(vessamire::assets::fontNames(), 600, 330).save(dir + "/fonts.png", 2) &&
                  fonts({"7x5"}, 300, 70).save(dir + "/font-7x5.png", scale) &&
                  scene().save(dir + "/scene.png", scale) && scene().save(dir + "/scene1x.png", 1);
        // The title, and every romance glyph, large.
        {
            const FontArt& romance = vessamire::assets::font("romance");
            std::string title = argc > 3 && *argv[3] ? argv[3] : "Vessamire";
            int tw = Canvas::measure(romance, title);
            Canvas t(tw + 8, romance.lineHeight + 4, BLACK);
            t.text(romance, title, 4, 2, PINK);
            ok = ok && t.save(dir + "/title.png", 8);
            Canvas all(260, 6 * (romance.lineHeight + 2) + 4, BLACK);
            std::string chars;
            // Starts after the space: 94 characters in rows of 16 make five full rows and one of
            // 14, which is why the canvas has room for six.
            for (int ch = 33; ch < 127; ++ch) chars += static_cast<char>(ch);
            for (int row = 0; row * 16 < static_cast<int>(chars.size()); ++row)
                all.text(romance, chars.substr(row * 16, 16), 4, 2 + row * (romance.lineHeight + 2), WHITE);
            ok = ok && all.save(dir + "/romance.png", 4);
        }
        // The toolbar close up: at rest, muted, and with each button hovered in turn.
        {
            const char* bar[] = {"MENU", "AUDIO", "RESET", "UNDO", "REDO", "SKIP"};
            Canvas t(6 * 11 + 2, 4 * 10, BLACK);
            for (int row = 0; row < 4; ++row) {
                int x = 1;
                for (int i = 0; i < 6; ++i) {
                    const Picture& p = vessamire::assets::picture(bar[i]);
                    // Row 0 is at rest, row 1 muted, row 2 also greys the last three buttons, and
                    // row 3 hovers MENU, RESET and REDO.
                    bool hovered = row == 3 && i % 2 == 0;
                    t.draw(p, x + 1, row * 10, hovered ? PINK : row == 2 && i >= 3 ? GREY : WHITE);
                    if (i == 1 && row >= 1) t.draw(vessamire::assets::picture("AUDIO_MUTE"), x + 1, row * 10, PINK);
                    x += p.w + 2;
                }
            }
            ok = ok && t.save(dir + "/toolbar.png", 8);
        }
        // One file a picture, untinted and pink, for a close look.
        for (const std::string& name : vessamire::assets::pictureNames()) {
            const Picture& p = vessamire::assets::picture(name);
            // Sheets are shown frame by frame, two pixels apart.
            int fw = name == "HEART" ? 8 : name == "COG" ? 16 : name == "NUMBER_FONT" ? 3 : p.w;
            // A sheet 64 wide with 8-pixel frames gives 8 frames and sw = 80; the canvas is then
            // 164 wide, with the pink set starting at 83.
            int frames = p.w / fw, sw = frames * (fw + 2);
            Canvas c(sw * 2 + 4, p.h + 4, BLACK);
            for (int f = 0; f < frames; ++f) {
                c.draw(p, 1 + f * (fw + 2), 2, 0xFFFFFF, f * fw, 0, fw, p.h);
                c.draw(p, 3 + sw + f * (fw + 2), 2, PINK, f * fw, 0, fw, p.h);
            }
            ok = ok && c.save(dir + "/" + name + ".png", scale * 2);
        }
        if (!ok) {
            std::fprintf(stderr, "vessamire-artview: cannot write into %s\n", dir.c_str());
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vessamire-artview: %s\n", e.what());
        return 1;
    }
    return 0;
}
