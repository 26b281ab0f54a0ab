// vessamire-icon: the desktop icon, drawn from the game's own heart art.
// usage: vessamire-icon HEART_ART OUTDIR SIZE...
// Writes OUTDIR/SIZExSIZE.png for each size (a multiple of the 8-pixel heart frame): the upright
// heart in the game's pink at a whole-number scale, so every art pixel stays a crisp square, with
// a dark rim that keeps it readable on light and dark panels alike.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "assets/art.h"
#include "assets/files.h"
#include "assets/png.h"

namespace {

using vessamire::assets::Picture;

constexpr uint32_t PINK = 0xFF3366, BLACK = 0x202020;
constexpr int FRAME = 8;  // the heart sheet's frame size; frame 0 is the upright heart

std::string readArt(const std::string& path) {
    std::string error;
    auto text = vessamire::assets::readFile(path, 1 << 20, error);
    if (!text) throw std::runtime_error(error);
    return *text;
}

int parseSize(const std::string& text) {
    size_t used = 0;
    int size = 0;
    try {
        size = std::stoi(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used != text.size() || size < FRAME || size > 1024 || size % FRAME != 0)
        throw std::runtime_error("icon size '" + text + "' must be a multiple of 8 from 8 to 1024");
    return size;
}

// Opaque cells of the upright frame, and their bounding box, so the heart can be centred.
struct Mask {
    bool ink[FRAME][FRAME] = {};
    int x0 = FRAME, y0 = FRAME, x1 = -1, y1 = -1;
};

Mask uprightHeart(const Picture& sheet) {
    if (sheet.w < FRAME || sheet.h < FRAME) throw std::runtime_error("the heart art is smaller than one 8x8 frame");
    Mask m;
    for (int y = 0; y < FRAME; ++y)
        for (int x = 0; x < FRAME; ++x)
            if (sheet.at(x, y) >> 24 >= 128) {
                m.ink[y][x] = true;
                m.x0 = std::min(m.x0, x), m.y0 = std::min(m.y0, y);
                m.x1 = std::max(m.x1, x), m.y1 = std::max(m.y1, y);
            }
    if (m.x1 < 0) throw std::runtime_error("the heart art's first frame is empty");
    return m;
}

// 0xAARRGGBB, row by row.
std::vector<uint32_t> render(const Mask& m, int size) {
    const int s = size / FRAME;
    // Centred in whole output pixels: the blocks stay s-by-s squares even when the art is off-centre.
    const int ox = (size - (m.x1 - m.x0 + 1) * s) / 2 - m.x0 * s;
    const int oy = (size - (m.y1 - m.y0 + 1) * s) / 2 - m.y0 * s;
    const int rim = std::max(1, s / 4);
    auto heartAt = [&](int px, int py) {
        int ax = px - ox, ay = py - oy;
        if (ax < 0 || ay < 0) return false;
        ax /= s, ay /= s;
        return ax < FRAME && ay < FRAME && m.ink[ay][ax];
    };
    std::vector<uint32_t> argb(static_cast<size_t>(size) * size, 0);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            uint32_t& o = argb[static_cast<size_t>(y) * size + x];
            if (heartAt(x, y)) {
                o = 0xFF000000u | PINK;
                continue;
            }
            for (int dy = -rim; dy <= rim && !o; ++dy)
                for (int dx = -rim; dx <= rim && !o; ++dx)
                    if (heartAt(x + dx, y + dy)) o = 0xFF000000u | BLACK;
        }
    return argb;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: vessamire-icon HEART_ART OUTDIR SIZE...\n");
        return 2;
    }
    try {
        const Mask heart = uprightHeart(vessamire::assets::parsePicture(readArt(argv[1]), argv[1]));
        const std::string dir = argv[2];
        for (int i = 3; i < argc; ++i) {
            const int size = parseSize(argv[i]);
            const std::string path = dir + "/" + std::to_string(size) + "x" + std::to_string(size) + ".png";
            std::vector<uint32_t> argb = render(heart, size);
            if (!vessamire::assets::writePngWithAlpha(path, size, size, argb.data()))
                throw std::runtime_error("cannot write " + path);
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vessamire-icon: %s\n", e.what());
        return 1;
    }
}
