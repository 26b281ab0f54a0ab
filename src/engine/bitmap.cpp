#include "engine/bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace vessamire {

namespace {

// x / 255, rounded, exact for 0..255*255.
inline uint32_t div255(uint32_t x) {
    x += 128;
    return (x + (x >> 8)) >> 8;
}

// Both pixels translucent: general "over" with straight alpha. Rare, so kept
// out of line to leave the pixel loops small.
[[gnu::noinline]] Pixel overTranslucent(Pixel d, uint32_t sa, uint32_t sr, uint32_t sg, uint32_t sb) {
    uint32_t da = d >> 24;
    uint32_t dr = (d >> 16) & 0xFF, dg = (d >> 8) & 0xFF, db = d & 0xFF;
    double a = sa / 255.0, b = da / 255.0 * (1 - a);
    double oa = a + b;
    auto ch = [&](uint32_t s, uint32_t dc) {
        return static_cast<uint32_t>(std::lround((s * a + dc * b) / oa));
    };
    uint32_t outA = static_cast<uint32_t>(std::lround(oa * 255));
    return (outA << 24) | (ch(sr, dr) << 16) | (ch(sg, dg) << 8) | ch(sb, db);
}

// Composites a straight-alpha source colour over a straight-alpha pixel.
inline Pixel over(Pixel d, uint32_t sa, uint32_t sr, uint32_t sg, uint32_t sb) {
    if (sa == 0) return d;
    if (sa == 255) return 0xFF000000u | (sr << 16) | (sg << 8) | sb;
    uint32_t da = d >> 24;
    if (da == 255) {
        // The screen is opaque, so this is the path almost every pixel takes.
        uint32_t ia = 255 - sa;
        return 0xFF000000u | (div255(sr * sa + ((d >> 16) & 0xFF) * ia) << 16) |
               (div255(sg * sa + ((d >> 8) & 0xFF) * ia) << 8) | div255(sb * sa + (d & 0xFF) * ia);
    }
    if (da == 0) return (sa << 24) | (sr << 16) | (sg << 8) | sb;
    return overTranslucent(d, sa, sr, sg, sb);
}

inline Pixel overPixel(Pixel d, Pixel s) {
    return over(d, s >> 24, (s >> 16) & 0xFF, (s >> 8) & 0xFF, s & 0xFF);
}

// The pixel loops call these for the rare cases, keeping their own code small.
[[gnu::noinline]] Pixel overColour(Pixel d, uint32_t sa, Pixel c) {
    return over(d, sa, (c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
}

// Tint and alpha applied to a source pixel before compositing. Pixel art has
// few colours, so the modulated form of the last opaque source colour is kept
// and reused; transparent pixels fall out of the arithmetic or a mask instead
// of a branch, as ink and gaps alternate too often for a guess to pay off.
class Modulate {
public:
    Modulate(uint32_t tint, double alpha) {
        tr_ = (tint >> 16) & 0xFF;
        tg_ = (tint >> 8) & 0xFF;
        tb_ = tint & 0xFF;
        double al = std::clamp(alpha, 0.0, 1.0);
        a_ = al >= 1 ? 256 : static_cast<uint32_t>(std::lround(al * 255));
        identity_ = (tint & 0xFFFFFF) == 0xFFFFFF && a_ == 256;
        fade_[0] = Fade{};  // a clear source: leaves any opaque pixel as it was
        fade_[1] = Fade{};
        fade_[1].s = 1;  // matches no pixel with alpha, so the first one fills it
    }

    // How a draw modulates: untouched, tinted only, or faded (and maybe tinted).
    enum Mode { Plain, Tinted, Faded };
    Mode mode() const { return identity_ ? Plain : a_ == 256 ? Tinted : Faded; }

    template <Mode M>
    [[gnu::always_inline]] inline void put(Pixel& d, Pixel s) {
        const uint32_t sa = s >> 24;
        if constexpr (M == Faded) {
            // A clear pixel keeps the memo as it is, so one test covers both.
            const Pixel key = sa != 0 ? s : fade_[1].s;
            if (__builtin_expect(key != fade_[1].s, 0)) refreshFade(key);
            const Fade& e = fade_[sa != 0];
            if (__builtin_expect((d >> 24) == 255, 1)) {
                d = 0xFF000000u | (div255(e.pr + ((d >> 16) & 0xFF) * e.ia) << 16) |
                    (div255(e.pg + ((d >> 8) & 0xFF) * e.ia) << 8) | div255(e.pb + (d & 0xFF) * e.ia);
            } else {
                d = overColour(d, e.sa, (e.cr << 16) | (e.cg << 8) | e.cb);
            }
        } else {
            Pixel c = s;
            if constexpr (M == Tinted) {
                const Pixel key = sa != 0 ? s : tintS_;
                if (__builtin_expect(key != tintS_, 0)) {
                    tintS_ = key;
                    tintC_ = (key & 0xFF000000u) | (div255(((key >> 16) & 0xFF) * tr_) << 16) |
                             (div255(((key >> 8) & 0xFF) * tg_) << 8) | div255((key & 0xFF) * tb_);
                }
                c = tintC_;
            }
            if (__builtin_expect(sa - 1 < 254u, 0)) {  // partly transparent: rare in pixel art
                d = overColour(d, sa, c);
                return;
            }
            uint32_t m = 0u - (sa >> 7);  // all ones when opaque, none when clear
            d = (c & m) | (d & ~m);
        }
    }

    // A straight run of n pixels, four at a time where every pixel of the
    // four is simple (opaque or clear; below them, opaque when fading).
    template <Mode M>
    void putRow(Pixel* d, const Pixel* s, long n) {
        long i = 0;
        for (; i + 4 <= n; i += 4) {
            V4 sv, dv;
            std::memcpy(&sv, s + i, sizeof sv);
            std::memcpy(&dv, d + i, sizeof dv);
            const V4 sa = sv >> 24;
            if constexpr (M == Faded) {
                V4 opaqueBelow = (dv >> 24) == 255u;
                if (!all(opaqueBelow)) break;
                const V4 fa = div255v(sa * a_);
                const V4 ia = 255u - fa;
                const V4 r = div255v(div255v(((sv >> 16) & 0xFFu) * tr_) * fa + ((dv >> 16) & 0xFFu) * ia);
                const V4 g = div255v(div255v(((sv >> 8) & 0xFFu) * tg_) * fa + ((dv >> 8) & 0xFFu) * ia);
                const V4 b = div255v(div255v((sv & 0xFFu) * tb_) * fa + (dv & 0xFFu) * ia);
                dv = 0xFF000000u | (r << 16) | (g << 8) | b;
            } else {
                V4 partial = (sa - 1u) < 254u;
                if (any(partial)) {
                    for (int k = 0; k < 4; ++k) put<M>(d[i + k], s[i + k]);
                    continue;
                }
                V4 c = sv;
                if constexpr (M == Tinted) {
                    // Four pixels of the remembered colour (or clear) take its tinted form.
                    V4 known = (sv == tintS_) | (sa == 0u);
                    if (!all(known)) {
                        for (int k = 0; k < 4; ++k) put<M>(d[i + k], s[i + k]);
                        continue;
                    }
                    c = V4{} + tintC_;
                }
                const V4 m = (V4)((V4i)sv >> 31);  // all ones when opaque, none when clear
                dv = (c & m) | (dv & ~m);
            }
            std::memcpy(d + i, &dv, sizeof dv);
        }
        for (; i < n; ++i) put<M>(d[i], s[i]);
    }

private:
    typedef uint32_t V4 __attribute__((vector_size(16)));
    typedef int32_t V4i __attribute__((vector_size(16)));
    typedef uint64_t V2 __attribute__((vector_size(16)));
    static V4 div255v(V4 x) {
        x += 128u;
        return (x + (x >> 8)) >> 8;
    }
    static bool any(V4 mask) {
        V2 w = (V2)mask;
        return (w[0] | w[1]) != 0;
    }
    static bool all(V4 mask) {
        V2 w = (V2)mask;
        return (w[0] & w[1]) == ~uint64_t{0};
    }

    struct Fade {
        Pixel s = 0;
        uint32_t sa = 0, cr = 0, cg = 0, cb = 0;  // faded alpha, tinted colour
        uint32_t pr = 0, pg = 0, pb = 0;          // colour times alpha
        uint32_t ia = 255;                        // what is left of the pixel below
    };

    void refreshFade(Pixel s) {
        Fade& e = fade_[1];
        e.s = s;
        e.sa = div255((s >> 24) * a_);
        e.cr = div255(((s >> 16) & 0xFF) * tr_);
        e.cg = div255(((s >> 8) & 0xFF) * tg_);
        e.cb = div255((s & 0xFF) * tb_);
        e.pr = e.cr * e.sa;
        e.pg = e.cg * e.sa;
        e.pb = e.cb * e.sa;
        e.ia = 255 - e.sa;
    }

    uint32_t tr_, tg_, tb_;
    uint32_t a_;  // 0..256, 256 meaning "unchanged"
    bool identity_;
    Pixel tintS_ = 0, tintC_ = 0;
    Fade fade_[2];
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
    double a = deg >= 0 && deg < 360 ? deg : std::fmod(deg, 360.0);
    if (a < 0) a += 360.0;
    if (a == 0) { s = 0; c = 1; return; }
    if (a == 90) { s = 1; c = 0; return; }
    if (a == 180) { s = 0; c = -1; return; }
    if (a == 270) { s = -1; c = 0; return; }
    double r = a * (std::numbers::pi / 180.0);
    s = std::sin(r);
    c = std::cos(r);
}

// ceil(v) as an integer, held to a range no bitmap reaches.
inline long ceilClamp(double v) {
    if (!(v >= -1e9)) return -1000000000L;  // NaN too
    if (v > 1e9) return 1000000000L;
    return static_cast<long>(std::ceil(v));
}

// floor() for values well inside the 64-bit range, without a library call.
inline int64_t floorFixed(double v) {
    if (!(v > -9e18 && v < 9e18)) return -1;  // out of any source: the pixel test skips it
    int64_t i = static_cast<int64_t>(v);
    return i - (static_cast<double>(i) > v);
}

// Fills n pixels four at a time (the screen is cleared every frame).
void fillRun(Pixel* d, long n, Pixel p) {
    typedef uint32_t V4 __attribute__((vector_size(16)));
    const V4 v = V4{} + p;
    long i = 0;
    for (; i + 4 <= n; i += 4) std::memcpy(d + i, &v, sizeof v);
    for (; i < n; ++i) d[i] = p;
}

// A run of columns of an axis-aligned row that all read one source column.
struct Run {
    long x, n;
    int64_t col;
};

// The runs of one row of an axis-aligned draw: the fixed-point sample fu
// (stepping by `step` a column) stays on each source pixel for a run of
// columns. The runs are exactly the columns where the per-pixel loop would
// read that pixel; columns whose sample falls outside the source are left out.
void collectRuns(long x, long xe, int64_t fu, int64_t step, int64_t limU, std::vector<Run>& runs) {
    runs.clear();
    const int64_t cols = limU >> 16;
    while (x < xe) {
        const int64_t col = fu >> 16;  // floor
        long n = xe - x;
        if (step > 0) {
            n = static_cast<long>(std::min<int64_t>(n, ((col + 1) * 65536 - fu + step - 1) / step));
        } else if (step < 0) {
            n = static_cast<long>(std::min<int64_t>(n, (fu - col * 65536) / -step + 1));
        }
        if (col >= 0 && col < cols) runs.push_back({x, n, col});
        x += n;
        fu += step * n;
    }
}

// One source row over its runs: each run is modulated once and filled.
template <Modulate::Mode M>
inline void paintRuns(Modulate& m, Pixel* drow, const Pixel* srow, const std::vector<Run>& runs) {
    for (const Run& r : runs) {
        const Pixel s = srow[r.col];
        const uint32_t sa = s >> 24;
        Pixel* d = drow + r.x;
        if (sa == 0) continue;  // a clear pixel leaves what is below as it was
        if (M != Modulate::Faded && sa == 255) {
            m.put<M>(d[0], s);  // opaque: the same colour whatever is below
            fillRun(d + 1, r.n - 1, d[0]);
        } else {
            for (long k = 0; k < r.n; ++k) m.put<M>(d[k], s);
        }
    }
}

// One draw call as the pixel loops see it: the target's and the source's
// pixels, the clipped source rectangle, the origin relative to it, the turn.
struct DrawJob {
    Pixel* dpx;
    int dw, dh;
    const Pixel* spx;
    int sw;
    IRect f;
    double ox, oy;
    double sn, cs;
    const DrawParams& p;
};

// Unrotated, unscaled: a straight (possibly mirrored) copy with blending.
template <Modulate::Mode M>
[[gnu::always_inline]] inline void drawStraight(const DrawJob& j, Modulate m) {
    const DrawParams& p = j.p;
    const int fw = j.f.w, fh = j.f.h;
    // Destination pixel d covers source column floor(d + 0.5 - tx).
    double tx = p.x - j.ox, ty = p.y - j.oy;
    long d0x = ceilClamp(tx - 0.5), d0y = ceilClamp(ty - 0.5);
    long x0 = std::max<long>(d0x, 0), y0 = std::max<long>(d0y, 0);
    long x1 = std::min<long>(d0x + fw, j.dw), y1 = std::min<long>(d0y + fh, j.dh);
    for (long y = y0; y < y1; ++y) {
        const Pixel* srow = &j.spx[static_cast<size_t>(j.f.y + (y - d0y)) * j.sw + j.f.x];
        Pixel* drow = &j.dpx[static_cast<size_t>(y) * j.dw];
        if (!p.flipX) {
            m.putRow<M>(drow + x0, srow + (x0 - d0x), x1 - x0);
        } else {
            for (long x = x0; x < x1; ++x) m.put<M>(drow[x], srow[fw - 1 - (x - d0x)]);
        }
    }
}

// Every other draw maps each destination pixel centre back into the source.
// Forward: target = (x, y) + R * S * (s - origin), R turning anticlockwise on a y-down screen.
// Inverse: s = S^-1 * R^-1 * (target - (x, y)) + origin.
struct InverseMap {
    // s_u = a*px + b*py + ox ; s_v = c*px + d*py + oy
    double a, b, c, d;
    // The destination box the transformed source rectangle can touch, clipped.
    long bx0, bx1, by0, by1;
    bool empty() const { return bx1 <= bx0 || by1 <= by0; }
};

inline InverseMap inverseMap(const DrawJob& j) {
    const DrawParams& p = j.p;
    const double cs = j.cs, sn = j.sn;
    const double isx = 1.0 / p.scaleX, isy = 1.0 / p.scaleY;
    InverseMap m;
    m.a = cs * isx;
    m.b = -sn * isx;
    m.c = sn * isy;
    m.d = cs * isy;
    double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
    const double cu[4] = {0, double(j.f.w), 0, double(j.f.w)}, cv[4] = {0, 0, double(j.f.h), double(j.f.h)};
    for (int k = 0; k < 4; ++k) {
        double u = (cu[k] - j.ox) * p.scaleX, v = (cv[k] - j.oy) * p.scaleY;
        double X = p.x + cs * u + sn * v, Y = p.y - sn * u + cs * v;
        minX = std::min(minX, X); maxX = std::max(maxX, X);
        minY = std::min(minY, Y); maxY = std::max(maxY, Y);
    }
    m.bx0 = std::max<long>(ceilClamp(minX - 0.5) - 1, 0);
    m.bx1 = std::min<long>(ceilClamp(maxX - 0.5) + 1, j.dw);
    m.by0 = std::max<long>(ceilClamp(minY - 0.5) - 1, 0);
    m.by1 = std::min<long>(ceilClamp(maxY - 0.5) + 1, j.dh);
    return m;
}

// Quarter turns at unit scale (the resting and halfway poses of pieces):
// each destination column steps the source by a whole pixel or not at
// all, so rows are walked with a pointer over exactly their covered run.
template <Modulate::Mode M>
[[gnu::always_inline]] inline void drawQuarterTurn(const DrawJob& j, const InverseMap& im, Modulate m) {
    const DrawParams& p = j.p;
    const int fw = j.f.w, fh = j.f.h, sw = j.sw;
    const double a = im.a, b = im.b, c = im.c, d = im.d;
    int stU = static_cast<int>(a), stV = static_cast<int>(c);
    const double px0 = im.bx0 + 0.5 - p.x;
    const long n = im.bx1 - im.bx0;
    const Pixel* sbase = &j.spx[static_cast<size_t>(j.f.y) * sw + j.f.x];
    for (long y = im.by0; y < im.by1; ++y) {
        const double py = y + 0.5 - p.y;
        long iu = static_cast<long>(std::floor(a * px0 + b * py + j.ox));
        long iv = static_cast<long>(std::floor(c * px0 + d * py + j.oy));
        int su = stU;
        if (p.flipX) {
            iu = fw - 1 - iu;
            su = -stU;
        }
        // Columns k of [0, n) with 0 <= i + k * step < size, for each axis.
        long k0 = 0, k1 = n;
        auto keep = [&](long i, int step, long size) {
            if (step == 0) {
                if (i < 0 || i >= size) k1 = k0;
            } else if (step > 0) {
                k0 = std::max(k0, -i);
                k1 = std::min(k1, size - i);
            } else {
                k0 = std::max(k0, i - size + 1);
                k1 = std::min(k1, i + 1);
            }
        };
        keep(iu, su, fw);
        keep(iv, stV, fh);
        if (k1 <= k0) continue;
        const Pixel* sp = sbase + (iv + k0 * stV) * sw + (iu + k0 * su);
        const long step = su + static_cast<long>(stV) * sw;
        Pixel* drow = &j.dpx[static_cast<size_t>(y) * j.dw + im.bx0];
        for (long k = k0; k < k1; ++k, sp += step) m.put<M>(drow[k], *sp);
    }
}

// Samples step in 16.16 fixed point along a row: exact for quarter turns
// (steps of 0 or one pixel from half-pixel starts), and far finer than a
// pixel over any row for other angles.
constexpr double kOne = 65536.0;

struct FixedSteps {
    FixedSteps(const DrawJob& j, const InverseMap& im)
        : limU(static_cast<int64_t>(j.f.w) << 16),
          limV(static_cast<int64_t>(j.f.h) << 16),
          du(std::llround(im.a * kOne)),
          dv(std::llround(im.c * kOne)),
          sbase(&j.spx[static_cast<size_t>(j.f.y) * j.sw + j.f.x]),
          ia(im.a != 0 ? 1 / im.a : 0),
          ic(im.c != 0 ? 1 / im.c : 0),
          cx(0.5 - j.p.x) {}
    int64_t limU, limV, du, dv;
    const Pixel* sbase;
    // Reciprocals, so that narrowing a row needs no division.
    double ia, ic;
    double cx;  // px = x + cx
};

// Each row's columns and first samples, handed to `paint`. Per row, the columns
// are narrowed to those whose samples can fall inside the source, solving
// 0 <= s < size along the row in floating point with a column of slack each
// side; the fixed-point test in the pixel loop then decides exactly.
template <class Paint>
[[gnu::always_inline]] inline void eachRow(const DrawJob& j, const InverseMap& im, const FixedSteps& fx, Paint&& paint) {
    const DrawParams& p = j.p;
    const double a = im.a, b = im.b, c = im.c, d = im.d, cx = fx.cx;
    for (long y = im.by0; y < im.by1; ++y) {
        const double py = y + 0.5 - p.y;
        const double u0 = b * py + j.ox, v0 = d * py + j.oy;  // samples at px = 0
        double lo = static_cast<double>(im.bx0), hi = static_cast<double>(im.bx1);
        auto narrow = [&](double s0, double ds, double inv, double lim) {
            if (ds == 0) {
                if (s0 < 0 || s0 >= lim) hi = lo;  // the whole row misses
                return;
            }
            // s0 + ds * (x + cx) crosses 0 and lim at these x
            double t0 = -s0 * inv - cx, t1 = (lim - s0) * inv - cx;
            if (t0 > t1) std::swap(t0, t1);
            lo = std::max(lo, t0 - 1);
            hi = std::min(hi, t1 + 2);
        };
        narrow(u0, a, fx.ia, j.f.w);
        narrow(v0, c, fx.ic, j.f.h);
        if (!(hi > lo)) continue;
        // Both within the clipped box now: truncation floors lo and, with the
        // slack, errs wide for hi.
        long xs = static_cast<long>(lo), xe = static_cast<long>(hi);
        const double px = xs + cx;
        int64_t fu = floorFixed((a * px + u0) * kOne);
        int64_t fv = floorFixed((c * px + v0) * kOne);
        int64_t stepU = fx.du;
        if (p.flipX) {
            // Mirrored column fw-1-floor(u) is floor of this, and it is in
            // range exactly when u is.
            fu = fx.limU - 1 - fu;
            stepU = -fx.du;
        }
        paint(&j.dpx[static_cast<size_t>(y) * j.dw], xs, xe, fu, stepU, fv);
    }
}

// Axis-aligned exactly (scaled, maybe mirrored, maybe a half turn): the
// columns and their samples along u are the same for every row, so they are
// worked out once, as eachRow would for any row; a row only finds its source
// row. (b * py and c * px are zeros, which leave the sums they join unchanged.)
template <Modulate::Mode M>
[[gnu::always_inline]] inline void drawAxisAligned(const DrawJob& j, const InverseMap& im, const FixedSteps& fx, Modulate m) {
    const DrawParams& p = j.p;
    const double a = im.a, d = im.d, cx = fx.cx, ox = j.ox, oy = j.oy;
    const int fw = j.f.w, fh = j.f.h;
    double lo = static_cast<double>(im.bx0), hi = static_cast<double>(im.bx1);
    const double t0 = -ox * fx.ia - cx, t1 = (fw - ox) * fx.ia - cx;
    lo = std::max(lo, std::min(t0, t1) - 1);
    hi = std::min(hi, std::max(t0, t1) + 2);
    if (!(hi > lo)) return;
    const long xs = static_cast<long>(lo), xe = static_cast<long>(hi);
    int64_t fu = floorFixed((a * (xs + cx) + ox) * kOne);
    int64_t stepU = fx.du;
    if (p.flipX) {
        fu = fx.limU - 1 - fu;
        stepU = -fx.du;
    }
    std::vector<Run> runs;
    collectRuns(xs, xe, fu, stepU, fx.limU, runs);
    for (long y = im.by0; y < im.by1; ++y) {
        const double v0 = d * (y + 0.5 - p.y) + oy;
        if (v0 < 0 || v0 >= fh) continue;
        const int64_t fv = floorFixed(v0 * kOne);
        if (static_cast<uint64_t>(fv) >= static_cast<uint64_t>(fx.limV)) continue;
        paintRuns<M>(m, &j.dpx[static_cast<size_t>(y) * j.dw], fx.sbase + static_cast<size_t>(fv >> 16) * j.sw, runs);
    }
}

// Nearly axis-aligned: each row still samples one source row, and rows that
// start alike share their runs.
template <Modulate::Mode M>
[[gnu::always_inline]] inline void drawNearlyAxisAligned(const DrawJob& j, const InverseMap& im, const FixedSteps& fx, Modulate m) {
    std::vector<Run> runs;
    bool haveRuns = false;
    long runXs = 0, runXe = 0;
    int64_t runFu = 0;
    eachRow(j, im, fx, [&](Pixel* drow, long xs, long xe, int64_t fu, int64_t stepU, int64_t fv) {
        if (static_cast<uint64_t>(fv) >= static_cast<uint64_t>(fx.limV)) return;
        if (!haveRuns || xs != runXs || xe != runXe || fu != runFu) {
            collectRuns(xs, xe, fu, stepU, fx.limU, runs);
            haveRuns = true;
            runXs = xs;
            runXe = xe;
            runFu = fu;
        }
        paintRuns<M>(m, drow, fx.sbase + static_cast<size_t>(fv >> 16) * j.sw, runs);
    });
}

// Any turn and scale: every pixel sampled on its own. Also the per-pixel
// yardstick the shortcuts above are held to.
template <Modulate::Mode M>
[[gnu::always_inline]] inline void drawSampled(const DrawJob& j, const InverseMap& im, const FixedSteps& fx, Modulate m) {
    const int64_t limU = fx.limU, limV = fx.limV, dv = fx.dv;
    const Pixel* sbase = fx.sbase;
    const int sw = j.sw;
    eachRow(j, im, fx, [&](Pixel* drow, long xs, long xe, int64_t fu, int64_t stepU, int64_t fv) {
        for (long x = xs; x < xe; ++x, fu += stepU, fv += dv) {
            if (static_cast<uint64_t>(fu) >= static_cast<uint64_t>(limU) ||
                static_cast<uint64_t>(fv) >= static_cast<uint64_t>(limV))
                continue;
            m.put<M>(drow[x], sbase[static_cast<size_t>(fv >> 16) * sw + static_cast<size_t>(fu >> 16)]);
        }
    });
}

// The pixel loops of Bitmap::draw, made once for each way of modulating: the
// first shortcut that fits the transform, else every pixel sampled. Kept out
// of line: inlined into the caller, the three together lose the busy scene's
// frame several per cent.
template <Modulate::Mode M>
[[gnu::noinline]] void drawRows(const DrawJob& j, const Modulate& mod, bool fast) {
    Modulate m = mod;  // a local copy stays in registers across the pixel stores
    if (fast && j.sn == 0 && j.cs == 1 && j.p.scaleX == 1 && j.p.scaleY == 1) return drawStraight<M>(j, m);
    const InverseMap im = inverseMap(j);
    if (im.empty()) return;
    auto unit = [](double v) { return v == 0 || v == 1 || v == -1; };
    if (fast && unit(im.a) && unit(im.b) && unit(im.c) && unit(im.d)) return drawQuarterTurn<M>(j, im, m);
    const FixedSteps fx(j, im);
    if (fast && im.b == 0 && im.c == 0) return drawAxisAligned<M>(j, im, fx, m);
    if (fast && fx.dv == 0) return drawNearlyAxisAligned<M>(j, im, fx, m);
    drawSampled<M>(j, im, fx, m);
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
    if (r.w == w_ && r.h > 0) {  // whole rows: one run
        fillRun(&px_[static_cast<size_t>(r.y) * w_], static_cast<long>(r.w) * r.h, p);
        return;
    }
    for (int j = 0; j < r.h; ++j) fillRun(&px_[static_cast<size_t>(r.y + j) * w_ + r.x], r.w, p);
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

// Drawing a bitmap into itself would read pixels already changed: such a source
// is read from a snapshot (kept in `copy`) instead.
const Bitmap& Bitmap::readableSource(const Bitmap& src, Bitmap& copy) const {
    if (&src != this) return src;
    copy = src;
    return copy;
}

void Bitmap::copyPixels(const Bitmap& srcIn, IRect from, int dx, int dy, bool blend) {
    Bitmap copy;
    const Bitmap& src = readableSource(srcIn, copy);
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

void Bitmap::draw(const Bitmap& src, IRect from, const DrawParams& p) { drawWith(src, from, p, true); }

void Bitmap::drawPerPixel(const Bitmap& src, IRect from, const DrawParams& p) { drawWith(src, from, p, false); }

void Bitmap::drawWith(const Bitmap& srcIn, IRect from, const DrawParams& p, bool fast) {
    if (w_ == 0 || h_ == 0) return;
    if (!(p.alpha > 0)) return;
    // Vanishingly small scales cover no pixel centre worth drawing, and would
    // overflow the sampling steps.
    if (!(std::abs(p.scaleX) >= 1e-6) || !(std::abs(p.scaleY) >= 1e-6)) return;
    if (!std::isfinite(p.scaleX) || !std::isfinite(p.scaleY)) return;
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.angle)) return;
    if (!std::isfinite(p.originX) || !std::isfinite(p.originY)) return;
    Bitmap copy;
    const Bitmap& src = readableSource(srcIn, copy);
    // Clip the source rectangle to the source; the origin stays relative to `from`.
    IRect f = intersect(from, src.w_, src.h_);
    if (f.w == 0) return;
    double ox = p.originX - (f.x - from.x), oy = p.originY - (f.y - from.y);
    Modulate mod(p.tint, p.alpha);

    double sn, cs;
    sinCosDeg(p.angle, sn, cs);

    const DrawJob job{px_.data(), w_, h_, src.px_.data(), src.w_, f, ox, oy, sn, cs, p};
    switch (mod.mode()) {
        case Modulate::Plain: drawRows<Modulate::Plain>(job, mod, fast); break;
        case Modulate::Tinted: drawRows<Modulate::Tinted>(job, mod, fast); break;
        case Modulate::Faded: drawRows<Modulate::Faded>(job, mod, fast); break;
    }
}

}  // namespace vessamire
