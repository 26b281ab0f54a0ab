#include "solver/board.h"

#include <stdexcept>
#include <string>

namespace vessamire {

namespace {
constexpr int64_t kCaptureHalf = 16;   // capture square 32 by 32
constexpr int64_t kHeartHalf = 3;      // heart box 6 by 6
constexpr int64_t kHitboxHalf = 8;     // cog hitbox 16 by 16
constexpr int64_t kPartnerGap = 31;    // partners stand more than this apart

int64_t absDiff(int64_t a, int64_t b) { return a > b ? a - b : b - a; }
}  // namespace

Board::Board(std::vector<LevelCog> cogs, std::vector<LevelHeart> hearts, int32_t flags)
    : m_cogs(std::move(cogs)), m_hearts(std::move(hearts)), m_flags(flags) {
    for (size_t i = 0; i < m_hearts.size(); ++i)
        if (m_hearts[i].rot < 0)
            throw std::invalid_argument("heart " + std::to_string(i) + " at (" + std::to_string(m_hearts[i].x) +
                                        ", " + std::to_string(m_hearts[i].y) + ") has a random orientation");

    const bool mx = (m_flags & kMirrorX) != 0, my = (m_flags & kMirrorY) != 0;
    m_partners.resize(m_cogs.size());
    for (size_t i = 0; i < m_cogs.size(); ++i) {
        const LevelCog& c = m_cogs[i];
        int ci = static_cast<int>(i);
        if (mx && my) m_partners[i].linked = partnerAt(ci, kBoardPixels - c.x, kBoardPixels - c.y, true, true);
        if (mx) m_partners[i].mirrorX = partnerAt(ci, kBoardPixels - c.x, c.y, true, false);
        if (my) m_partners[i].mirrorY = partnerAt(ci, c.x, kBoardPixels - c.y, false, true);
    }
}

Board Board::fromLevelData(std::string_view bytes, int32_t flags) {
    LevelData d = readLevelData(bytes);
    return Board(std::move(d.cogs), std::move(d.hearts), flags);
}

std::optional<int> Board::partnerAt(int cog, int64_t px, int64_t py, bool needX, bool needY) const {
    for (size_t i = 0; i < m_cogs.size(); ++i) {
        const LevelCog& o = m_cogs[i];
        bool inside = px >= o.x - kHitboxHalf && px < o.x + kHitboxHalf && py >= o.y - kHitboxHalf &&
                      py < o.y + kHitboxHalf;
        if (!inside) continue;
        // Only the first cog found counts.
        const LevelCog& c = m_cogs[cog];
        if (static_cast<int>(i) == cog || o.x != px || o.y != py) return std::nullopt;
        if (needX && absDiff(o.x, c.x) <= kPartnerGap) return std::nullopt;
        if (needY && absDiff(o.y, c.y) <= kPartnerGap) return std::nullopt;
        return static_cast<int>(i);
    }
    return std::nullopt;
}

bool Board::captures(const LevelCog& cog, int64_t hx, int64_t hy) {
    // Boxes overlap when their centres are closer than the sum of the half sizes.
    const int64_t reach = kCaptureHalf + kHeartHalf;
    return absDiff(hx, cog.x) < reach && absDiff(hy, cog.y) < reach;
}

LevelHeart Board::turned(const LevelCog& cog, const LevelHeart& h, int change) {
    int64_t dx = h.x - cog.x, dy = h.y - cog.y;
    LevelHeart out = h;
    out.x = cog.x - change * dy;
    out.y = cog.y + change * dx;
    out.rot = ((h.rot % 4) + change + 4) % 4;
    return out;
}

std::vector<Turn> Board::turnsOf(int cog, int change) const {
    if (cog < 0 || static_cast<size_t>(cog) >= m_cogs.size()) throw std::out_of_range("no cog " + std::to_string(cog));
    std::vector<Turn> turns;
    const Partners& p = m_partners[cog];
    if (p.linked) turns.push_back({*p.linked, change});
    if (p.mirrorX) turns.push_back({*p.mirrorX, -change});
    if (p.mirrorY) turns.push_back({*p.mirrorY, -change});
    turns.push_back({cog, change});
    return turns;
}

void Board::turn(int cog, int change) {
    // Each turn collects the hearts in its square and parks them at its centre until it ends,
    // so a later square never sees them.
    struct Carried {
        size_t heart;
        int64_t dx, dy;
    };
    std::vector<Turn> turns = turnsOf(cog, change);
    std::vector<std::vector<Carried>> carried(turns.size());
    for (size_t t = 0; t < turns.size(); ++t) {
        const LevelCog& c = m_cogs[turns[t].cog];
        for (size_t i = 0; i < m_hearts.size(); ++i) {
            LevelHeart& h = m_hearts[i];
            if (!captures(c, h.x, h.y)) continue;
            carried[t].push_back({i, h.x - c.x, h.y - c.y});
            h.x = c.x;
            h.y = c.y;
        }
    }
    for (size_t t = 0; t < turns.size(); ++t) {
        const LevelCog& c = m_cogs[turns[t].cog];
        for (const Carried& k : carried[t]) {
            LevelHeart at = m_hearts[k.heart];
            at.x = c.x + k.dx;
            at.y = c.y + k.dy;
            m_hearts[k.heart] = turned(c, at, turns[t].change);
        }
    }
}

bool Board::solved() const {
    for (const LevelHeart& h : m_hearts)
        if (h.rot != 0) return false;
    return true;
}

int Board::cogAt(int64_t x, int64_t y) const {
    for (size_t i = 0; i < m_cogs.size(); ++i)
        if (m_cogs[i].x == x && m_cogs[i].y == y) return static_cast<int>(i);
    return -1;
}

}  // namespace vessamire
