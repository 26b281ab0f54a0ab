#pragma once
// 32-bit ARGB pixel buffer with the few drawing operations the game needs.
#include <cstdint>
#include <vector>

namespace vessamire {

// 0xAARRGGBB, straight (not premultiplied) alpha.
using Pixel = uint32_t;

struct IRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const IRect&) const = default;
};

// How Bitmap::draw places a source rectangle. The point (x, y) of the target
// is where the source's origin lands; angle (degrees, anticlockwise) and
// scale pivot about that origin.
struct DrawParams {
    double x = 0, y = 0;
    double originX = 0, originY = 0;
    double angle = 0;
    double scaleX = 1, scaleY = 1;
    uint32_t tint = 0xFFFFFF;  // multiplies each channel
    double alpha = 1;
    bool flipX = false;
    bool operator==(const DrawParams&) const = default;
};

class Bitmap {
public:
    Bitmap() = default;
    Bitmap(int w, int h, Pixel fill = 0);

    int width() const { return w_; }
    int height() const { return h_; }
    Pixel get(int x, int y) const;  // 0 outside
    void set(int x, int y, Pixel p);  // ignored outside
    Pixel* data() { return px_.data(); }
    const Pixel* data() const { return px_.data(); }

    // Overwrites pixels (no blending), clipped.
    void fillRect(int x, int y, int w, int h, Pixel p);
    void clear(Pixel p) { fillRect(0, 0, w_, h_, p); }
    // Blends a colour over a rectangle with the given alpha (0..1).
    void blendRect(int x, int y, int w, int h, uint32_t rgb, double alpha);
    // Copies a rectangle; with blend, source alpha is composited over.
    void copyPixels(const Bitmap& src, IRect from, int dx, int dy, bool blend = false);
    // Draws a rectangle of src with a transform, nearest-neighbour sampling.
    void draw(const Bitmap& src, IRect from, const DrawParams& p);
    void draw(const Bitmap& src, const DrawParams& p) { draw(src, {0, 0, src.w_, src.h_}, p); }
    // The same picture as draw(), sampled pixel by pixel with no shortcut: the
    // yardstick the fast paths are tested and measured against.
    void drawPerPixel(const Bitmap& src, IRect from, const DrawParams& p);

    // Composites one pixel over what is there.
    void blendPixel(int x, int y, Pixel p);

private:
    void drawWith(const Bitmap& src, IRect from, const DrawParams& p, bool fast);
    const Bitmap& readableSource(const Bitmap& src, Bitmap& copy) const;
    int w_ = 0, h_ = 0;
    std::vector<Pixel> px_;
};

}  // namespace vessamire
