/*
 * Turns level data into a short text of five-bit letters and back. Encoding reads the data into
 * pieces, picks a body form that can reproduce it exactly, packs that into a bit stream behind a
 * version and a form tag, and appends check letters. Decoding runs the other way: letters become
 * symbols, the check is verified and cut off, and only then are the bits read, in the order they
 * were written. Writer and reader must therefore agree on each field's width and order. Input that
 * fails a decoding test ends in a LevelCodeError whose message can be shown to the player.
 */
#include "leveldata/level_code.h"

#include <climits>
#include <cstdint>
#include <vector>

#include "leveldata/level_data.h"

namespace vessamire {
namespace {

// A letter's position here is its five-bit value, so reordering the string would change the
// meaning of existing codes.
constexpr char kLetters[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
constexpr int kCheckSymbols = 4;

// Written as a two-bit tag after the version; the fourth value, 3, is refused when decoding.
enum Body : uint32_t { kOnBoard = 0, kOnGrid = 1, kRaw = 2 };

int symbolOf(char c) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c == 'O') return 0;
    if (c == 'I' || c == 'L') return 1;
    for (int i = 0; i < 32; ++i)
        if (kLetters[i] == c) return i;
    return -1;
}

class BitWriter {
public:
    void put(uint64_t value, int bits) {
        for (int i = bits - 1; i >= 0; --i) m_bits.push_back(static_cast<uint8_t>((value >> i) & 1));
    }
    // Four bits at a time, least significant first, each group led by a flag for more.
    void putCount(uint64_t v) {
        // The loop body runs at least once, so zero still takes one group. 20 is written as 1
        // 0100, then 0 0001: low four bits 4 with more to come, then 1 as the last group.
        do {
            const uint64_t group = v & 15;
            v >>= 4;
            put(v ? 1 : 0, 1);
            put(group, 4);
        } while (v);
    }
    // The sign goes into the lowest bit so that small negatives stay short: 0, -1, 1, -2 become 0,
    // 1, 2, 3. Adding 1 before negating keeps the smallest int64_t from overflowing.
    void putSigned(int64_t v) { putCount(v >= 0 ? static_cast<uint64_t>(v) << 1 : (static_cast<uint64_t>(-(v + 1)) << 1) | 1); }
    std::vector<int> symbols() const {
        std::vector<int> out;
        for (size_t i = 0; i < m_bits.size(); i += 5) {
            int s = 0;
            // Highest bit first, as get() reads them; bits missing from the last letter are filled
            // with zeros, which onlyPadding() later expects.
            for (size_t b = i; b < i + 5; ++b) s = (s << 1) | (b < m_bits.size() ? m_bits[b] : 0);
            out.push_back(s);
        }
        return out;
    }

private:
    std::vector<uint8_t> m_bits;
};

class BitReader {
public:
    // Keeps a reference, so the symbols must outlive the reader and stay unchanged while it reads.
    explicit BitReader(const std::vector<int>& symbols) : m_symbols(symbols) {}
    uint64_t get(int bits) {
        uint64_t v = 0;
        for (int i = 0; i < bits; ++i) {
            if (m_pos >= m_symbols.size() * 5) throw LevelCodeError("the level code is damaged: it ends too soon");
            v = (v << 1) | ((m_symbols[m_pos / 5] >> (4 - m_pos % 5)) & 1);
            ++m_pos;
        }
        return v;
    }
    uint64_t getCount() {
        uint64_t v = 0;
        for (int shift = 0;; shift += 4) {
            // Sixteen groups, at shifts 0 to 60, fill 64 bits; a seventeenth would shift by the
            // full width, which is undefined.
            if (shift > 60) throw LevelCodeError("the level code is damaged: a number in it is too long");
            const bool more = get(1);
            v |= get(4) << shift;
            if (!more) return v;
        }
    }
    // A grid coordinate, in 4-pixel steps from the board's middle; level data holds 32 bits.
    int64_t getGridCoordinate() {
        const uint64_t z = getCount();
        const int64_t v = (z & 1) ? -static_cast<int64_t>(z >> 1) - 1 : static_cast<int64_t>(z >> 1);
        const int64_t pixels = (v + 12) * 4;
        if (v > (int64_t{1} << 40) || v < -(int64_t{1} << 40) || pixels > INT32_MAX || pixels < INT32_MIN)
            throw LevelCodeError("the level code is damaged: a piece stands too far out");
        return pixels;
    }
    // What is left must be the zero bits that fill the last letter.
    bool onlyPadding() const {
        // Padding never reaches five bits, so a whole spare letter is refused even if it is zero.
        if (m_symbols.size() * 5 - m_pos >= 5) return false;
        for (size_t p = m_pos; p < m_symbols.size() * 5; ++p)
            if ((m_symbols[p / 5] >> (4 - p % 5)) & 1) return false;
        return true;
    }

private:
    const std::vector<int>& m_symbols;
    size_t m_pos = 0;
};

// CRC-16 (polynomial 0x1021) over the letters' five bits each: any change within 16 bits in a
// row, so any one letter or two neighbours, always changes it.
uint32_t crc(const std::vector<int>& symbols) {
    // Starting from all ones makes leading zero letters count; from zero they would leave the
    // register unchanged.
    uint32_t r = 0xFFFF;
    for (int s : symbols)
        for (int b = 4; b >= 0; --b) {
            const uint32_t bit = ((s >> b) & 1) ^ (r >> 15);
            r = (r << 1) & 0xFFFF;
            if (bit) r ^= 0x1021;
        }
    return r;
}

// The check: the CRC, then the number of letters before it modulo 16, so a code cut short
// or run on seldom lines up.
uint32_t checkOf(const std::vector<int>& body) { return (crc(body) << 4) | (body.size() & 15); }

std::string sealed(std::vector<int> symbols) {
    // Taken before the loop appends anything, as it covers only the letters in front of it. CRC
    // and length make 20 bits, exactly four letters, highest first.
    const uint32_t check = checkOf(symbols);
    for (int i = kCheckSymbols - 1; i >= 0; --i) symbols.push_back(static_cast<int>((check >> (5 * i)) & 31));
    std::string out;
    for (int s : symbols) out.push_back(kLetters[s]);
    return out;
}

bool onBoardCog(const LevelCog& c) { return c.x % 8 == 0 && c.y % 8 == 0 && c.x >= 0 && c.x <= 96 && c.y >= 0 && c.y <= 96; }
bool onBoardHeart(const LevelHeart& h) {
    return (h.x - 4) % 8 == 0 && (h.y - 4) % 8 == 0 && h.x >= 4 && h.x <= 92 && h.y >= 4 && h.y <= 92 && h.rot >= -1 &&
           h.rot <= 3;
}
// Coordinates far outside the board stay within the grid body's numbers; orientations in it are -1 to 3.
bool onGrid(int64_t v) { return v % 4 == 0 && v > -(int64_t{1} << 40) && v < (int64_t{1} << 40); }

}  // namespace

std::string encodeLevelCode(std::string_view data) {
    // Pieces that cannot be written back to identical bytes leave both flags false, so the raw
    // body is used. A level without pieces that does write back takes the board body.
    const LevelData d = readLevelData(data);
    // The bodies that hold pieces keep the exact bytes only when writing the pieces gives them back.
    const bool whole = d.version == 1 && !d.truncated && !d.capped && writeLevelData(d) == data;
    bool board = whole, grid = whole;
    for (const LevelCog& c : d.cogs) {
        board = board && onBoardCog(c);
        grid = grid && onGrid(c.x) && onGrid(c.y);
    }
    for (const LevelHeart& h : d.hearts) {
        board = board && onBoardHeart(h);
        grid = grid && onGrid(h.x) && onGrid(h.y) && h.rot >= -1 && h.rot <= 3;
    }

    BitWriter w;
    w.put(kLevelCodeVersion, 5);
    if (board) {
        w.put(kOnBoard, 2);
        w.putCount(d.cogs.size());
        // Corners run 0 to 12 in each axis, giving 169 places in 8 bits. A cog at (16, 40) is 2 *
        // 13 + 5 = 31.
        for (const LevelCog& c : d.cogs) w.put(static_cast<uint64_t>(c.x / 8 * 13 + c.y / 8), 8);
        w.putCount(d.hearts.size());
        for (const LevelHeart& h : d.hearts)
            w.put(static_cast<uint64_t>((((h.y - 4) / 8) * 12 + (h.x - 4) / 8) * 5 + (h.rot + 1)), 10);
    } else if (grid) {
        // Offsets from the middle of the board keep the usual numbers small.
        w.put(kOnGrid, 2);
        w.putCount(d.cogs.size());
        // x = -4 becomes -1 - 12 = -13, which putSigned() turns into 25. The division is exact
        // because onGrid() admitted only multiples of 4.
        for (const LevelCog& c : d.cogs) w.putSigned(c.x / 4 - 12), w.putSigned(c.y / 4 - 12);
        w.putCount(d.hearts.size());
        for (const LevelHeart& h : d.hearts) w.putSigned(h.x / 4 - 12), w.putSigned(h.y / 4 - 12), w.put(static_cast<uint64_t>(h.rot + 1), 3);
    } else {
        w.put(kRaw, 2);
        w.putCount(data.size());
        for (char c : data) w.put(static_cast<uint8_t>(c), 8);
    }
    return sealed(w.symbols());
}

// Unlike decodeLevelCode(), this skips no dashes or spaces: they throw. Lower case and look-alikes
// come out as the table's own letters.
std::string sealLevelCode(std::string_view letters) {
    std::vector<int> symbols;
    for (char c : letters) {
        const int s = symbolOf(c);
        if (s < 0) throw LevelCodeError(std::string("\"") + c + "\" is not a letter of a level code");
        symbols.push_back(s);
    }
    return sealed(std::move(symbols));
}

std::string decodeLevelCode(std::string_view code) {
    if (code.size() > kMaxLevelCodeLength) throw LevelCodeError("the text is too long to be a level code");
    std::vector<int> symbols;
    for (char c : code) {
        if (c == '-' || c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
        const int s = symbolOf(c);
        if (s < 0) {
            const unsigned char u = static_cast<unsigned char>(c);
            const std::string shown = u >= 0x21 && u < 0x7f ? std::string("\"") + c + "\"" : "a character";
            throw LevelCodeError("the level code holds " + shown +
                                 ", which is none of its letters (0-9 and A-Z without U)");
        }
        symbols.push_back(s);
    }
    if (symbols.empty()) throw LevelCodeError("the level code is empty");
    // One version letter, at least one body letter and the four check letters.
    if (symbols.size() < 1 + kCheckSymbols + 1) throw LevelCodeError("the level code is too short: letters are missing");
    uint32_t check = 0;
    for (size_t i = symbols.size() - kCheckSymbols; i < symbols.size(); ++i) check = (check << 5) | static_cast<uint32_t>(symbols[i]);
    // Cut off before the comparison, since checkOf() covers the body and its length alone.
    symbols.resize(symbols.size() - kCheckSymbols);
    if (check != checkOf(symbols))
        throw LevelCodeError("the level code does not check out: a letter is mistyped, missing or extra");

    BitReader r(symbols);
    const uint64_t version = r.get(5);
    if (version != kLevelCodeVersion)
        throw LevelCodeError("the level code is of version " + std::to_string(version) + ", and this game reads version " +
                             std::to_string(kLevelCodeVersion) + (version > kLevelCodeVersion ? ": it comes from a newer game" : ""));
    const uint64_t body = r.get(2);
    auto count = [&](const char* what) {
        const uint64_t n = r.getCount();
        if (n > static_cast<uint64_t>(kMaxLevelPieces))
            throw LevelCodeError(std::string("the level code is damaged: it holds too many ") + what);
        return n;
    };
    std::string data;
    if (body == kOnBoard || body == kOnGrid) {
        std::vector<LevelCog> cogs;
        std::vector<LevelHeart> hearts;
        const uint64_t nc = count("cogs");
        for (uint64_t i = 0; i < nc; ++i) {
            if (body == kOnBoard) {
                const uint64_t v = r.get(8);
                // Eight bits reach 255, but only 0 to 168 name a corner.
                if (v >= 13 * 13) throw LevelCodeError("the level code is damaged: a cog stands off the board");
                cogs.push_back({static_cast<int64_t>(v / 13) * 8, static_cast<int64_t>(v % 13) * 8});
            } else {
                // Separate declarators are evaluated in order, so x is read before y; as two
                // arguments of one call the order would not be guaranteed.
                const int64_t x = r.getGridCoordinate(), y = r.getGridCoordinate();
                cogs.push_back({x, y});
            }
        }
        const uint64_t nh = count("hearts");
        // Each count passed the limit alone; together they must pass it too.
        if (nc + nh > static_cast<uint64_t>(kMaxLevelPieces))
            throw LevelCodeError("the level code is damaged: it holds too many pieces");
        for (uint64_t i = 0; i < nh; ++i) {
            if (body == kOnBoard) {
                const uint64_t v = r.get(10);
                if (v >= 144 * 5) throw LevelCodeError("the level code is damaged: a heart stands off the board");
                // Undoes the encoder's packing: 73 is cell 14 with orientation 73 % 5 - 1 = 2, and
                // cell 14 is column 2, row 1, so the heart stands at (20, 12).
                const int64_t cell = static_cast<int64_t>(v / 5);
                hearts.push_back({cell % 12 * 8 + 4, cell / 12 * 8 + 4, static_cast<int32_t>(v % 5) - 1});
            } else {
                const int64_t x = r.getGridCoordinate(), y = r.getGridCoordinate();
                const uint64_t rot = r.get(3);
                if (rot > 4) throw LevelCodeError("the level code is damaged: a heart has no orientation");
                hearts.push_back({x, y, static_cast<int32_t>(rot) - 1});
            }
        }
        data = writeLevelData(cogs, hearts);
    } else if (body == kRaw) {
        // Counts bytes rather than pieces, so it has its own limit instead of the one in count().
        const uint64_t n = r.getCount();
        if (n > kMaxLevelCodeLength) throw LevelCodeError("the level code is damaged: it promises too many bytes");
        for (uint64_t i = 0; i < n; ++i) data.push_back(static_cast<char>(r.get(8)));
    } else {
        throw LevelCodeError("the level code is damaged: it is of no kind this game knows");
    }
    if (!r.onlyPadding()) throw LevelCodeError("the level code is damaged: letters are left over at its end");
    return data;
}

}  // namespace vessamire
