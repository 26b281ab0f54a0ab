/*
 * Converts level sources between their text form and LevelSource, in both directions.
 * parseLevelSource splits the text into lines, hands the rows after "board:" to Parser::boardLine
 * and the other lines to keyLine, and joins diagram pieces and listed pieces at the end.
 * writeLevelSource does the reverse: it draws the pieces it can on a grid and lists the rest
 * below. The diagram-first order of the joined pieces is a contract between the two, since Exact
 * output depends on it to keep the data order.
 */
#include "leveldata/level_source.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>
#include <map>
#include <set>
#include <sstream>

namespace vessamire {

namespace {

std::string errorText(std::string_view file, int line, const std::string& message) {
    return std::string(file) + ":" + std::to_string(line) + ": " + message;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// The words are views into s, so they last only as long as the text behind it.
std::vector<std::string_view> words(std::string_view s) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        size_t start = i;
        while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
        if (i > start) out.push_back(s.substr(start, i - start));
    }
    return out;
}

// std::from_chars takes no leading '+', so it is dropped first. The whole word must be used up,
// which refuses "12x", and a lone "+" fails as empty. Parsing in 64 bits lets a value just past
// the int32_t range be seen and refused.
std::optional<int32_t> parseInt(std::string_view s) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    int64_t v = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || ptr != s.data() + s.size() || s.empty()) return std::nullopt;
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return std::nullopt;
    return static_cast<int32_t>(v);
}

constexpr char kCog = '@';
// The position in this array is the orientation: '^' is 0, '>' 1, 'v' 2 and '<' 3. boardLine turns
// a character into its index and writeLevelSource turns the index back, so reordering it would
// rotate hearts.
constexpr char kHeartChars[] = {'^', '>', 'v', '<'};
constexpr char kRandomHeart = '?';

// Snapping can step one past the i32 range; the data written from a source is i32.
int64_t clampI32(int64_t v) {
    return std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
}

// A byte as a message shows it: itself when it is printable ASCII, else its code, so a stray
// byte of another encoding is not echoed raw into the terminal.
std::string shownChar(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7f) return std::string("'") + c + "'";
    char buf[16];
    std::snprintf(buf, sizeof buf, "byte 0x%02X", u);
    return buf;
}

// A backslash is escaped as well, so a typed one shows as \x5C and cannot be mistaken for the
// start of an escaped byte.
std::string shownWord(std::string_view w) {
    std::string out = "\"";
    for (char c : w) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7f && c != '\\') {
            out += c;
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", u);
            out += buf;
        }
    }
    return out + "\"";
}

// The reader takes all three marks at every point; the pattern that emptyPoint draws is a guide
// for the eye and is not enforced.
bool isEmptyPoint(char c) { return c == ' ' || c == '.' || c == '+'; }

// What an empty grid point looks like: '+' on cell corners, '.' on cell centres.
char emptyPoint(int col, int row) {
    // Grid points are 4 pixels apart, so corners fall on multiples of 8 pixels and centres 4
    // pixels past them.
    if (col % 2 == 0 && row % 2 == 0) return '+';
    if (col % 2 == 1 && row % 2 == 1) return '.';
    return ' ';
}

// State gathered while the lines are read. Diagram pieces go straight into src, but pieces from
// "cog" and "heart" lines wait in the listed vectors, because such a line may stand above the
// board and its piece must still come after the drawn ones.
struct Parser {
    std::string_view file;
    LevelSource src;
    std::vector<LevelCog> listedCogs;
    std::vector<LevelHeart> listedHearts;
    std::set<std::string> seenKeys;

    // Does not return, so callers may go on as if the check had held; number() dereferences its
    // optional right after it.
    [[noreturn]] void fail(int line, const std::string& message) { throw SourceError(file, line, message); }

    int32_t number(int line, std::string_view word, const char* what) {
        std::optional<int32_t> v = parseInt(word);
        if (!v) fail(line, std::string("expected a whole number for ") + what + ", found " + shownWord(word));
        return *v;
    }

    // Covers the keys handled in keyLine; a second "board:" is caught by parseLevelSource with its
    // own flag.
    void once(int line, const std::string& key) {
        if (!seenKeys.insert(key).second) fail(line, "\"" + key + ":\" given twice");
    }

    // Even character positions are grid points and odd ones must be spaces. An '@' at index 6 of
    // row 2 is column 3, which gives the cog x = 12, y = 8. A row may be shorter than the grid:
    // the points it leaves out are empty.
    void boardLine(int line, int row, std::string_view text) {
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        // The last point, column 24, sits at index 48, so 50 characters leave room for one
        // trailing space.
        if (text.size() > 2 * kDiagramPoints)
            fail(line, "board row " + std::to_string(row) + " is " + std::to_string(text.size()) +
                           " characters long; a row holds at most " + std::to_string(2 * kDiagramPoints));
        for (size_t k = 0; k < text.size(); ++k) {
            char c = text[k];
            int col = static_cast<int>(k / 2);
            if (k % 2 == 1) {
                if (c != ' ')
                    fail(line, "column " + std::to_string(k + 1) +
                                   ": expected a space between grid points, found " + shownChar(c));
                continue;
            }
            if (isEmptyPoint(c)) continue;
            int64_t x = 4 * col, y = 4 * row;
            if (c == kCog) {
                src.cogs.push_back({x, y});
                continue;
            }
            if (c == kRandomHeart) {
                src.hearts.push_back({x, y, -1});
                continue;
            }
            const char* h = std::find(std::begin(kHeartChars), std::end(kHeartChars), c);
            if (h == std::end(kHeartChars))
                fail(line, "column " + std::to_string(k + 1) + ": unknown piece " + shownChar(c) +
                               " (use @ for a cog, ^ > v < ? for a heart, + . or space for nothing)");
            // The distance from the start of the array is the orientation, so 'v' stores 2.
            src.hearts.push_back({x, y, static_cast<int32_t>(h - std::begin(kHeartChars))});
        }
    }

    void keyLine(int line, std::string_view raw) {
        std::string_view text = raw;
        size_t colon = text.find(':');
        // Cutting at '#' leaves no words on a blank or comment-only line, which is then skipped.
        std::vector<std::string_view> first = words(text.substr(0, text.find('#')));
        if (first.empty()) return;

        // Piece lines: "cog X Y" and "heart X Y ROT".
        if (first[0] == "cog" || first[0] == "heart") {
            bool cog = first[0] == "cog";
            // The count includes the keyword itself.
            size_t want = cog ? 3 : 4;
            if (first.size() != want)
                fail(line, cog ? "expected \"cog X Y\"" : "expected \"heart X Y ROT\" (ROT 0 to 3, or ? for random)");
            int32_t x = number(line, first[1], "x");
            int32_t y = number(line, first[2], "y");
            if (cog) {
                listedCogs.push_back({x, y});
            } else {
                // '?' becomes -1, the same value boardLine stores for a random heart in the
                // diagram.
                int32_t rot = first[3] == "?" ? -1 : number(line, first[3], "the orientation");
                if (rot < -1 || rot > 3)
                    fail(line, "the orientation is 0 to 3, or ? for random, not " + std::to_string(rot));
                listedHearts.push_back({x, y, rot});
            }
            return;
        }

        // Piece lines have returned by now, so whatever is left needs a colon.
        if (colon == std::string_view::npos) fail(line, "expected \"key: value\", a piece line or a comment");
        std::string key(trim(text.substr(0, colon)));
        std::string_view value = text.substr(colon + 1);

        if (key == "story") {
            once(line, key);
            src.story = std::string(trim(value));  // taken literally: a story may contain '#'
            return;
        }
        // Values other than the story end at a '#', so "best: 7 # checked" reads as 7.
        value = trim(value.substr(0, value.find('#')));
        if (key == "best") {
            once(line, key);
            // src.best stays unset here, and packCount then answers 0 from the unsolvable flag. As
            // once() allows a single "best:" line, a parsed source never has both set.
            if (value == "unsolvable") {
                src.unsolvable = true;
            } else {
                int32_t v = number(line, value, "best");
                if (v < 0) fail(line, "best must not be negative");
                src.best = v;
            }
        } else if (key == "flags") {
            once(line, key);
            src.flags = parseFlagNames(value, file, line);
        } else {
            fail(line, "unknown key " + shownWord(key) + " (known: best, flags, story, board)");
        }
    }
};

}  // namespace

// Combines the words with OR, so their order and repeats do not matter. "none" adds no bits even
// beside other names, and an empty value gives 0. Numbers must fit int32_t, so the top bit is
// written as a negative number, the form flagsText produces.
int32_t parseFlagNames(std::string_view names, std::string_view fileName, int line) {
    int32_t flags = 0;
    for (std::string_view w : words(names)) {
        if (w == "none") continue;
        bool found = false;
        for (const FlagName& f : flagNames())
            if (w == f.name) flags |= f.bit, found = true;
        if (!found) {
            std::optional<int32_t> bits = parseInt(w);
            if (!bits)
                throw SourceError(fileName, line,
                                  "unknown flag " + shownWord(w) +
                                      " (known: mirrorX mirrorY stopSpinHack halfSlowHack endGameHack, or a number)");
            flags |= *bits;
        }
    }
    return flags;
}

SourceError::SourceError(std::string_view file, int line, const std::string& message)
    : std::runtime_error(errorText(file, line, message)), m_line(line) {}

// Works in two passes: the text is cut into lines first, so that the board can be checked for
// enough rows before one of them is read. The lines are views into text, and line numbers in
// errors count from 1.
LevelSource parseLevelSource(std::string_view text, std::string_view fileName) {
    Parser p{fileName, {}, {}, {}, {}};
    std::vector<std::string_view> lines;
    {
        size_t start = 0;
        // A line feed at the very end leaves start equal to the size, and no extra empty line is
        // added: "a\nb\n" gives two lines, and an empty text gives none.
        while (start <= text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string_view::npos) {
                if (start < text.size()) lines.push_back(text.substr(start));
                break;
            }
            lines.push_back(text.substr(start, end - start));
            start = end + 1;
        }
    }

    bool sawBoard = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        int line = static_cast<int>(i) + 1;
        std::string_view body = trim(lines[i]);
        if (body.substr(0, 6) == "board:") {
            if (sawBoard) p.fail(line, "\"board:\" given twice");
            std::string_view after = trim(body.substr(6));
            if (!after.empty() && after.front() != '#') p.fail(line, "the board starts on the line after \"board:\"");
            sawBoard = true;
            // The last row has index i + 25 and must exist. With "board:" at index 4 of 29 lines,
            // 4 + 25 reaches 29 and the error reports 24 rows; 30 lines are enough.
            if (i + kDiagramPoints >= lines.size())
                p.fail(static_cast<int>(lines.size()), "the board needs " + std::to_string(kDiagramPoints) +
                                                         " rows; the file ends after " +
                                                         std::to_string(lines.size() - i - 1));
            for (int row = 0; row < kDiagramPoints; ++row)
                p.boardLine(line + 1 + row, row, lines[i + 1 + row]);
            // Moves to the last board row; the loop's own increment then steps to the line after
            // it.
            i += kDiagramPoints;
            continue;
        }
        p.keyLine(line, lines[i]);
    }
    // Without a board the build would quietly make an empty level, solved before the first click.
    if (!sawBoard) {
        bool blank = std::all_of(lines.begin(), lines.end(), [](std::string_view l) { return trim(l).empty(); });
        p.fail(std::max<int>(1, static_cast<int>(lines.size())),
               blank ? "the file is empty; a level needs a \"board:\" line and its " + std::to_string(kDiagramPoints) +
                           " rows"
                     : "the board is missing: a level needs a \"board:\" line and its " +
                           std::to_string(kDiagramPoints) + " rows");
    }

    // Only p.src is moved from; the listed vectors stay usable and are appended behind the diagram
    // pieces.
    LevelSource src = std::move(p.src);
    src.cogs.insert(src.cogs.end(), p.listedCogs.begin(), p.listedCogs.end());
    src.hearts.insert(src.hearts.end(), p.listedHearts.begin(), p.listedHearts.end());
    return src;
}

std::string flagsText(int32_t flags) {
    std::string out;
    // Each named bit is cleared once it is written, so what remains are the bits without a name.
    // They go out as one signed number, which parseFlagNames reads back to the same bits.
    uint32_t rest = static_cast<uint32_t>(flags);
    for (const FlagName& f : flagNames()) {
        if (rest & static_cast<uint32_t>(f.bit)) {
            if (!out.empty()) out += ' ';
            out += f.name;
            rest &= ~static_cast<uint32_t>(f.bit);
        }
    }
    if (rest) {
        if (!out.empty()) out += ' ';
        out += std::to_string(static_cast<int32_t>(rest));
    }
    return out.empty() ? "none" : out;
}

int32_t packCount(const LevelSource& source) {
    if (source.best) return *source.best;
    if (source.unsolvable) return 0;
    throw std::runtime_error("the level has no \"best:\" count");
}

// Decides first which pieces the diagram can show, then writes the header lines, the grid and
// finally a line for each piece not drawn. Pieces off the grid, between its points or on a point
// already in use end up as listed lines.
std::string writeLevelSource(const LevelSource& source, PieceOrder order) {
    // The reader refuses other orientations, so writing one would make a source that cannot be built.
    for (const LevelHeart& h : source.hearts)
        if (h.rot < -1 || h.rot > 3)
            throw std::invalid_argument("a heart at (" + std::to_string(h.x) + ", " + std::to_string(h.y) +
                                        ") has orientation " + std::to_string(h.rot) + "; a source holds 0 to 3 or -1");
    // Which pieces go into the diagram.
    std::vector<std::string> grid(kDiagramPoints, std::string(2 * kDiagramPoints - 1, ' '));
    // Point col sits at character 2 * col; 25 points with 24 spaces between them make the 49
    // characters of a row.
    for (int row = 0; row < kDiagramPoints; ++row)
        for (int col = 0; col < kDiagramPoints; ++col) grid[row][2 * col] = emptyPoint(col, row);
    // Shared by cogs and hearts, because a point has room for one character.
    std::vector<bool> taken(kDiagramPoints * kDiagramPoints, false);

    // Numbers the points in reading order, the order in which boardLine finds them: (12, 8) is 2 *
    // 25 + 3 = 53. Off the board or between points gives -1.
    auto pointOf = [](int64_t x, int64_t y) -> int {
        if (x < 0 || y < 0 || x > kBoardPixels || y > kBoardPixels || x % 4 != 0 || y % 4 != 0) return -1;
        return static_cast<int>((y / 4) * kDiagramPoints + x / 4);
    };
    auto heartChar = [](int32_t rot) -> char {
        if (rot == -1) return kRandomHeart;
        if (rot >= 0 && rot <= 3) return kHeartChars[rot];
        return 0;
    };

    // Picks the pieces to draw; the others are listed in their own order.
    auto place = [&](size_t count, auto pointAt, auto charAt, std::vector<bool>& drawn) {
        drawn.assign(count, false);
        std::vector<size_t> idx(count);
        for (size_t i = 0; i < count; ++i) idx[i] = i;
        // Pieces without a point sort last. The sort is stable, so of two pieces on one point the
        // earlier in the data is drawn and the other is listed.
        if (order == PieceOrder::Diagram) {
            std::stable_sort(idx.begin(), idx.end(), [&](size_t a, size_t b) {
                int pa = pointAt(a), pb = pointAt(b);
                return (pa < 0 ? INT32_MAX : pa) < (pb < 0 ? INT32_MAX : pb);
            });
        }
        // Drawn points must rise, since reading the diagram back yields pieces in that order. For
        // hearts at points 10, 53 and 20, Exact draws the first two, then stops and lists the
        // third, as drawing it would put it ahead of 53. Diagram has sorted them and draws all
        // three.
        int last = -1;
        for (size_t i : idx) {
            int pt = pointAt(i);
            char c = charAt(i);
            bool ok = pt >= 0 && c != 0 && !taken[pt] && pt > last;
            if (!ok) {
                if (order == PieceOrder::Exact) break;  // the rest keep their order as listed lines
                continue;
            }
            taken[pt] = true;
            drawn[i] = true;
            last = pt;
            // Point 53 is row 2, character 6.
            grid[pt / kDiagramPoints][2 * (pt % kDiagramPoints)] = c;
        }
    };

    std::vector<bool> cogDrawn, heartDrawn;
    // Cogs go first, so where a cog and a heart share a point the cog is drawn and the heart
    // listed.
    place(source.cogs.size(), [&](size_t i) { return pointOf(source.cogs[i].x, source.cogs[i].y); },
          [](size_t) { return kCog; }, cogDrawn);
    place(source.hearts.size(), [&](size_t i) { return pointOf(source.hearts[i].x, source.hearts[i].y); },
          [&](size_t i) { return heartChar(source.hearts[i].rot); }, heartDrawn);

    std::ostringstream out;
    for (const std::string& c : source.comments) out << "# " << c << '\n';
    if (source.unsolvable)
        out << "best: unsolvable\n";
    else if (source.best)
        out << "best: " << *source.best << '\n';
    // Written even without flags, as "none", which reads back as 0.
    out << "flags: " << flagsText(source.flags) << '\n';
    if (source.story) out << "story: " << *source.story << '\n';
    out << "board:\n";
    for (const std::string& row : grid) {
        // Trailing spaces can go because boardLine takes missing points as empty.
        std::string_view r = row;
        while (!r.empty() && r.back() == ' ') r.remove_suffix(1);
        out << r << '\n';
    }
    // Listed in data order, not in the sorted order used for drawing; with Exact this continues
    // the sequence where the diagram stopped.
    for (size_t i = 0; i < source.cogs.size(); ++i)
        if (!cogDrawn[i]) out << "cog " << clampI32(source.cogs[i].x) << ' ' << clampI32(source.cogs[i].y) << '\n';
    for (size_t i = 0; i < source.hearts.size(); ++i)
        if (!heartDrawn[i]) {
            const LevelHeart& h = source.hearts[i];
            out << "heart " << clampI32(h.x) << ' ' << clampI32(h.y) << ' ';
            if (h.rot == -1)
                out << '?';
            else
                out << h.rot;
            out << '\n';
        }
    return out.str();
}

}  // namespace vessamire
