#include "engine/bitmap.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vessamire {

namespace {

// x / 255, rounded, exact for 0..255*255.
inline uint32_t div255(uint32_t x) {
    x += 128;
    return (x + (x >> 8)) >> 8;
}

// Composites a straight-alpha source colour over a straight-alpha pixel.
inline Pixel over(Pixel d, uint32_t sa, uint32_t sr, uint32_t sg, uint32_t sb) {
    if (sa == 0) return d;
    if (sa == 255) return 0xFF000000u | (sr << 16) | (sg << 8) | sb;
    uint32_t da = d >> 24;
    uint32_t dr = (d >> 16) & 0xFF, dg = (d >> 8) & 0xFF, db = d & 0xFF;
    if (da == 255) {
        // The screen is opaque, so this is the path almost every pixel takes.
        uint32_t ia = 255 - sa;
        return 0xFF000000u | (div255(sr * sa + dr * ia) << 16) | (div255(sg * sa + dg * ia) << 8) |
               div255(sb * sa + db * ia);
    }
    if (da == 0) return (sa << 24) | (sr << 16) | (sg << 8) | sb;
    // Both translucent: general "over" with straight alpha.
    double a = sa / 255.0, b = da / 255.0 * (1 - a);
    double oa = a + b;
    auto ch = [&](uint32_t s, uint32_t dc) {
        return static_cast<uint32_t>(std::lround((s * a + dc * b) / oa));
    };
    uint32_t outA = static_cast<uint32_t>(std::lround(oa * 255));
    return (outA << 24) | (ch(sr, dr) << 16) | (ch(sg, dg) << 8) | ch(sb, db);
}

inline Pixel overPixel(Pixel d, Pixel s) {
    return over(d, s >> 24, (s >> 16) & 0xFF, (s >> 8) & 0xFF, s & 0xFF);
}

// Tint and alpha applied to a source pixel before compositing.
struct Modulate {
    uint32_t tr, tg, tb;  // 0..255
    uint32_t a;           // 0..256, 256 meaning "unchanged"
    bool identity;

    Modulate(uint32_t tint, double alpha) {
        tr = (tint >> 16) & 0xFF;
        tg = (tint >> 8) & 0xFF;
        tb = tint & 0xFF;
        double al = std::clamp(alpha, 0.0, 1.0);
        a = al >= 1 ? 256 : static_cast<uint32_t>(std::lround(al * 255));
        identity = (tint & 0xFFFFFF) == 0xFFFFFF && a == 256;
    }

    inline Pixel blend(Pixel d, Pixel s) const {
        if (identity) return overPixel(d, s);
        uint32_t sa = s >> 24;
        if (sa == 0) return d;
        if (a != 256) sa = div255(sa * a);
        return over(d, sa, div255(((s >> 16) & 0xFF) * tr), div255(((s >> 8) & 0xFF) * tg),
                    div255((s & 0xFF) * tb));
    }
};

IRect intersect(IRect r, int w, int h) {
    int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
    int x1 = std::min<long>(static_cast<long>(r.x) + r.w, w), y1 = std::min<long>(static_cast<long>(r.y) + r.h, h);
    if (x1 <= x0 || y1 <= y0) return {0, 0, 0, 0};
    return {x0, y0, x1 - x0, y1 - y0};
}

// Sine and cosine of an angle in degrees, exact at quarter turns so that
// right-angle turns of pixel art never lose or gain a row.
void sinCosDeg(double deg, double& s, double& c) {
    double a = std::fmod(deg, 360.0);
    if (a < 0) a += 360.0;
    if (a == 0) { s = 0; c = 1; return; }
    if (a == 90) { s = 1; c = 0; return; }
    if (a == 180) { s = 0; c = -1; return; }
    if (a == 270) { s = -1; c = 0; return; }
    double r = a * (std::numbers::pi / 180.0);
    s = std::sin(r);
    c = std::cos(r);
}

// First integer n with n >= v, and first with n > v, guarding huge values.
inline long ceilClamp(double v) {
    if (v < -1e9) return -1000000000L;
    if (v > 1e9) return 1000000000L;
    return static_cast<long>(std::ceil(v));
}

}  // namespace

Bitmap::Bitmap(int w, int h, Pixel fill) : w_(std::max(w, 0)), h_(std::max(h, 0)) {
    px_.assign(static_cast<size_t>(w_) * h_, fill);
}

Pixel Bitmap::get(int x, int y) const {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return 0;
    return px_[static_cast<size_t>(y) * w_ + x];
}

void Bitmap::set(int x, int y, Pixel p) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
    px_[static_cast<size_t>(y) * w_ + x] = p;
}

void Bitmap::blendPixel(int x, int y, Pixel p) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
    Pixel& d = px_[static_cast<size_t>(y) * w_ + x];
    d = overPixel(d, p);
}

void Bitmap::fillRect(int x, int y, int w, int h, Pixel p) {
    IRect r = intersect({x, y, w, h}, w_, h_);
    for (int j = 0; j < r.h; ++j) {
        Pixel* row = &px_[static_cast<size_t>(r.y + j) * w_ + r.x];
        std::fill(row, row + r.w, p);
    }
}

void Bitmap::blendRect(int x, int y, int w, int h, uint32_t rgb, double alpha) {
    if (!(alpha > 0)) return;
    if (alpha >= 1) {
        fillRect(x, y, w, h, 0xFF000000u | (rgb & 0xFFFFFF));
        return;
    }
    IRect r = intersect({x, y, w, h}, w_, h_);
    uint32_t sa = static_cast<uint32_t>(std::lround(alpha * 255));
    uint32_t sr = (rgb >> 16) & 0xFF, sg = (rgb >> 8) & 0xFF, sb = rgb & 0xFF;
    for (int j = 0; j < r.h; ++j) {
        Pixel* row = &px_[static_cast<size_t>(r.y + j) * w_ + r.x];
        for (int i = 0; i < r.w; ++i) row[i] = over(row[i], sa, sr, sg, sb);
    }
}

void Bitmap::copyPixels(const Bitmap& srcIn, IRect from, int dx, int dy, bool blend) {
    // Copying within one bitmap: read from a snapshot so overlapping areas come out right.
    Bitmap copy;
    const Bitmap* srcp = &srcIn;
    if (&srcIn == this) {
        copy = srcIn;
        srcp = &copy;
    }
    const Bitmap& src = *srcp;
    IRect f = intersect(from, src.w_, src.h_);
    if (f.w == 0) return;
    // Where the clipped source lands, then clip that to this bitmap.
    long tx = static_cast<long>(dx) + (f.x - from.x), ty = static_cast<long>(dy) + (f.y - from.y);
    long x0 = std::max<long>(tx, 0), y0 = std::max<long>(ty, 0);
    long x1 = std::min<long>(tx + f.w, w_), y1 = std::min<long>(ty + f.h, h_);
    if (x1 <= x0 || y1 <= y0) return;
    int sx = static_cast<int>(f.x + (x0 - tx)), sy = static_cast<int>(f.y + (y0 - ty));
    int n = static_cast<int>(x1 - x0);
    for (long j = 0; j < y1 - y0; ++j) {
        const Pixel* s = &src.px_[static_cast<size_t>(sy + j) * src.w_ + sx];
        Pixel* d = &px_[static_cast<size_t>(y0 + j) * w_ + x0];
        if (!blend) {
            std::copy_n(s, n, d);
            continue;
        }
        for (int i = 0; i < n; ++i) d[i] = overPixel(d[i], s[i]);
    }
}

void Bitmap::draw(const Bitmap& srcIn, IRect from, const DrawParams& p) {
    if (w_ == 0 || h_ == 0) return;
    if (!(p.alpha > 0)) return;
    if (p.scaleX == 0 || p.scaleY == 0 || !std::isfinite(p.scaleX) || !std::isfinite(p.scaleY)) return;
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.angle)) return;
    // Drawing a bitmap into itself reads pixels it has already changed; work from a copy.
    Bitmap copy;
    const Bitmap* srcp = &srcIn;
    if (&srcIn == this) {
        copy = srcIn;
        srcp = &copy;
    }
    const Bitmap& src = *srcp;
    // Clip the source rectangle to the source; the origin stays relative to `from`.
    IRect f = intersect(from, src.w_, src.h_);
    if (f.w == 0) return;
    double ox = p.originX - (f.x - from.x), oy = p.originY - (f.y - from.y);
    const int fw = f.w, fh = f.h;
    Modulate mod(p.tint, p.alpha);

    double sn, cs;
    sinCosDeg(p.angle, sn, cs);

    if (sn == 0 && cs == 1 && p.scaleX == 1 && p.scaleY == 1) {
        // Unrotated, unscaled: a straight (possibly mirrored) copy with blending.
        // Destination pixel d covers source column floor(d + 0.5 - tx).
        double tx = p.x - ox, ty = p.y - oy;
        long d0x = ceilClamp(tx - 0.5), d0y = ceilClamp(ty - 0.5);
        long x0 = std::max<long>(d0x, 0), y0 = std::max<long>(d0y, 0);
        long x1 = std::min<long>(d0x + fw, w_), y1 = std::min<long>(d0y + fh, h_);
        for (long y = y0; y < y1; ++y) {
            const Pixel* srow = &src.px_[static_cast<size_t>(f.y + (y - d0y)) * src.w_ + f.x];
            Pixel* drow = &px_[static_cast<size_t>(y) * w_];
            if (!p.flipX) {
                for (long x = x0; x < x1; ++x) drow[x] = mod.blend(drow[x], srow[x - d0x]);
            } else {
                for (long x = x0; x < x1; ++x) drow[x] = mod.blend(drow[x], srow[fw - 1 - (x - d0x)]);
            }
        }
        return;
    }

    // General case: map each destination pixel centre back into the source.
    // Forward: target = (x, y) + R * S * (s - origin), R turning anticlockwise on a y-down screen.
    // Inverse: s = S^-1 * R^-1 * (target - (x, y)) + origin.
    const double isx = 1.0 / p.scaleX, isy = 1.0 / p.scaleY;
    // s_u = a*px + b*py + ox ; s_v = c*px + d*py + oy
    const double a = cs * isx, b = -sn * isx, c = sn * isy, d = cs * isy;

    // Bounding box of the transformed source rectangle.
    double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
    const double cu[4] = {0, double(fw), 0, double(fw)}, cv[4] = {0, 0, double(fh), double(fh)};
    for (int k = 0; k < 4; ++k) {
        double u = (cu[k] - ox) * p.scaleX, v = (cv[k] - oy) * p.scaleY;
        double X = p.x + cs * u + sn * v, Y = p.y - sn * u + cs * v;
        minX = std::min(minX, X); maxX = std::max(maxX, X);
        minY = std::min(minY, Y); maxY = std::max(maxY, Y);
    }
    long bx0 = std::max<long>(ceilClamp(minX - 0.5) - 1, 0), bx1 = std::min<long>(ceilClamp(maxX - 0.5) + 1, w_);
    long by0 = std::max<long>(ceilClamp(minY - 0.5) - 1, 0), by1 = std::min<long>(ceilClamp(maxY - 0.5) + 1, h_);
    if (bx1 <= bx0 || by1 <= by0) return;

    for (long y = by0; y < by1; ++y) {
        const double py = y + 0.5 - p.y;
        const double u0 = b * py + ox, v0 = d * py + oy;  // at px = 0
        // Narrow the row to the columns whose samples can fall inside the source
        // (one column of slack each side; the exact test below decides).
        double lo = bx0, hi = bx1;
        auto narrow = [&](double s0, double ds, double lim) {
            // s0 + ds * (x + 0.5 - p.x) in [0, lim)
            double base = s0 + ds * (0.5 - p.x);
            if (ds == 0) {
                if (base < 0 || base >= lim) hi = lo;  // empty
                return;
            }
            double t0 = (0 - base) / ds, t1 = (lim - base) / ds;
            if (t0 > t1) std::swap(t0, t1);
            lo = std::max(lo, std::floor(t0) - 1);
            hi = std::min(hi, std::ceil(t1) + 1);
        };
        narrow(u0, a, fw);
        narrow(v0, c, fh);
        if (hi <= lo) continue;
        long xs = static_cast<long>(lo), xe = static_cast<long>(hi);
        Pixel* drow = &px_[static_cast<size_t>(y) * w_];
        for (long x = xs; x < xe; ++x) {
            const double px = x + 0.5 - p.x;
            double su = a * px + u0, sv = c * px + v0;
            if (!(su >= 0 && su < fw && sv >= 0 && sv < fh)) continue;
            int iu = static_cast<int>(su), iv = static_cast<int>(sv);
            if (iu >= fw) iu = fw - 1;
            if (iv >= fh) iv = fh - 1;
            if (p.flipX) iu = fw - 1 - iu;
            drow[x] = mod.blend(drow[x], src.px_[static_cast<size_t>(f.y + iv) * src.w_ + f.x + iu]);
        }
    }
}

}  // namespace vessamire
