/*
 * Holds a level's cogs and hearts and plays clicks on them without animation. The constructor
 * refuses hearts with a negative rot and works out each cog's partners once. turnsOf() reads those
 * partners to list the turns a click starts, and turn() takes the hearts through that list in two
 * passes. Cogs stay put after construction; hearts change only in turn().
 */
#include "solver/board.h"

#include <stdexcept>
#include <string>

namespace vessamire {

Board::Board(std::vector<LevelCog> cogs, std::vector<LevelHeart> hearts, int32_t flags)
    : m_cogs(std::move(cogs)), m_hearts(std::move(hearts)), m_flags(flags) {
    for (size_t i = 0; i < m_hearts.size(); ++i)
        if (m_hearts[i].rot < 0)
            throw std::invalid_argument("heart " + std::to_string(i) + " at (" + std::to_string(m_hearts[i].x) +
                                        ", " + std::to_string(m_hearts[i].y) + ") has a random orientation");

    // Since cogs never move, the partners found here hold for the board's whole life. A kind that
    // partnersFor() leaves out under these flags keeps its empty optional.
    m_partners.resize(m_cogs.size());
    for (size_t i = 0; i < m_cogs.size(); ++i) {
        for (rules::Partner p : rules::partnersFor((m_flags & kMirrorX) != 0, (m_flags & kMirrorY) != 0)) {
            std::optional<int> found = partnerAt(static_cast<int>(i), p);
            switch (p) {
                case rules::Partner::Linked: m_partners[i].linked = found; break;
                case rules::Partner::MirroredX: m_partners[i].mirrorX = found; break;
                case rules::Partner::MirroredY: m_partners[i].mirrorY = found; break;
            }
        }
    }
}

Board Board::fromLevelData(std::string_view bytes, int32_t flags) {
    LevelData d = readLevelData(bytes);
    return Board(std::move(d.cogs), std::move(d.hearts), flags);
}

std::optional<int> Board::partnerAt(int cog, rules::Partner p) const {
    const LevelCog& c = m_cogs[cog];
    const rules::Point<int64_t> at = rules::mirrorPoint(p, c.x, c.y);
    for (size_t i = 0; i < m_cogs.size(); ++i) {
        const LevelCog& o = m_cogs[i];
        if (!rules::hitboxHolds(o.x, o.y, at.x, at.y)) continue;
        // Only the first cog found counts.
        if (static_cast<int>(i) == cog || !rules::partners(p, c.x, c.y, o.x, o.y)) return std::nullopt;
        return static_cast<int>(i);
    }
    return std::nullopt;
}

bool Board::captures(const LevelCog& cog, int64_t hx, int64_t hy) { return rules::captures(cog.x, cog.y, hx, hy); }

LevelHeart Board::turned(const LevelCog& cog, const LevelHeart& h, int change) {
    const rules::Point<int64_t> to = rules::turnedAbout(cog.x, cog.y, h.x, h.y, change);
    return {to.x, to.y, rules::turnedRot(h.rot, change)};
}

std::vector<Turn> Board::turnsOf(int cog, int change) const {
    // turn() gets its list from here before it touches a heart, so a bad index throws with the
    // board unchanged.
    if (cog < 0 || static_cast<size_t>(cog) >= m_cogs.size()) throw std::out_of_range("no cog " + std::to_string(cog));
    std::vector<Turn> turns;
    const Partners& p = m_partners[cog];
    if (p.linked) turns.push_back({*p.linked, rules::partnerChange(rules::Partner::Linked, change)});
    if (p.mirrorX) turns.push_back({*p.mirrorX, rules::partnerChange(rules::Partner::MirroredX, change)});
    if (p.mirrorY) turns.push_back({*p.mirrorY, rules::partnerChange(rules::Partner::MirroredY, change)});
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
            // The offset has to be taken before the heart is parked: with the cog at (100, 100), a
            // captured heart at (130, 90) is kept as (30, -10) and then stands at (100, 100).
            carried[t].push_back({i, h.x - c.x, h.y - c.y});
            h.x = c.x;
            h.y = c.y;
        }
    }
    // Hearts are put down only after every square has been emptied. Otherwise a heart set down by
    // one turn could be picked up again by the next turn of the same click.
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

// A board without hearts counts as solved.
bool Board::solved() const {
    for (const LevelHeart& h : m_hearts)
        if (h.rot != 0) return false;
    return true;
}

// Needs the exact centre, unlike partnerAt(), which first searches by hitbox.
int Board::cogAt(int64_t x, int64_t y) const {
    for (size_t i = 0; i < m_cogs.size(); ++i)
        if (m_cogs[i].x == x && m_cogs[i].y == y) return static_cast<int>(i);
    return -1;
}

}  // namespace vessamire
