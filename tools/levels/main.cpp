// vessamire-levels: the level designer's tool. Builds the pack from level sources, dumps packs
// and level files as JSON, proves best-possible counts, imports editor files, draws contact sheets.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "assets/files.h"
#include "leveldata/level_code.h"
#include "leveldata/level_data.h"
#include "leveldata/level_source.h"
#include "leveldata/md5.h"
#include "leveldata/pack.h"
#include "sheet.h"
#include "solver/daily.h"
#include "solver/generator.h"
#include "solver/solver.h"
#include "vessamire_version.h"

namespace {

using namespace vessamire;
using Json = nlohmann::ordered_json;

// Goes to stdout when asked for and to stderr after a missing or unknown command. The defaults it
// quotes are set elsewhere (10 s in cmdImport, 6 columns in cmdSheet), so change both together.
constexpr const char* kUsage =
    "usage: vessamire-levels COMMAND ...\n"
    "  dump FILE                      a level file (level data, or a .level source) as JSON\n"
    "  dump --pack PACK               every level of a pack as JSON\n"
    "  build SOURCES... -o PACK [--story STORY]\n"
    "                                 the pack from level sources, in the order given;\n"
    "                                 --story also writes their story lines\n"
    "  solve FILE|--pack PACK [--level N] [--flags NAMES] [--time SECONDS] [--depth N]\n"
    "        [--threads N]            the least clicks and one optimal sequence\n"
    "  verify --pack PACK [--time SECONDS] [--depth N] [--threads N]\n"
    "                                 every best-possible count is the proven minimum,\n"
    "                                 every end-game level is unsolvable\n"
    "  import FILE [--exact] [--flags NAMES] [--time SECONDS] [-o OUT]\n"
    "                                 a level file from the editor as source text\n"
    "  sheet --pack PACK -o FILE.png [--columns N]\n"
    "                                 every starting board in a grid (N from 1, default 6)\n"
    "  generate --seed N [--cogs K] [--hearts H] [--clicks A-B] [-o FILE]\n"
    "  generate --daily YYYY-MM-DD [-o FILE]\n"
    "                                 a new level (or the day's level) as source text, with its\n"
    "                                 proven best count; the same knobs give the same level\n"
    "  code FILE                      the level's code (its level data as letters)\n"
    "  code --decode CODE -o FILE     the level data of a code; a damaged code exits 2\n"
    "  --help                         this text\n"
    "  --version                      the version\n"
    "--time is the search time per level, counted on the clock; 0 means no limit, the\n"
    "default (import: 10 s). --threads is how many threads search (default: one per core);\n"
    "the count and the solution printed are the same on any number.\n"
    "A FILE named *.level is a level source; any other is one when it holds no zero byte\n"
    "(level data always does), and level data otherwise.\n"
    "Exit status: 0 done, 1 bad input or a failed check, 2 a search limit came first\n"
    "or a damaged code.\n";

// Bad input: a message for stderr and exit status 1.
struct Failure {
    // The bare text: main puts the program name before it and the newline after it.
    std::string message;
};

// Level sources and packs are small; anything near this is not one.
constexpr size_t kMaxInputBytes = 64u << 20;

// Turns the reader's error text into a Failure, so commands need no check of their own after
// reading.
std::string readFile(const std::string& path) {
    std::string error;
    auto bytes = vessamire::assets::readFile(path, kMaxInputBytes, error);
    if (!bytes) throw Failure{error};
    return *bytes;
}

// A file written in full beside its target under a fresh name; the target is replaced only by
// commit(), so a failed build never leaves half a pack, and a build that writes two files can
// write both before it replaces either. Nothing planted at the temporary name is written through.
class PendingFile {
public:
    // Does all the writing at construction, so an object that exists stands for a complete
    // temporary file. The target itself is not touched until commit.
    PendingFile(std::string path, const std::string& bytes) : m_path(std::move(path)) {
        int fd = -1;
        // The process id keeps two running tools apart and n steps past leftovers. Only a name
        // already taken leads to another try; any other error would come back for each name, so it
        // ends the loop.
        for (int n = 0; fd < 0 && n < 100; ++n) {
            m_tmp = m_path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(n);
            fd = ::open(m_tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
            if (fd < 0 && errno != EEXIST) break;
        }
        if (fd < 0) {
            // Copied at once, because later library calls may change errno before the message is
            // built.
            const int e = errno;
            m_tmp.clear();
            throw failure(e);
        }
        // write may take fewer bytes than it was given, so each pass goes on from what is done. An
        // interrupted call is simply tried again.
        for (size_t done = 0; done < bytes.size();) {
            ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) {
                const int e = errno;
                ::close(fd);
                throw failure(e);
            }
            done += static_cast<size_t>(w);
        }
        // Flushed to disk before commit can rename it, so that after a crash the target's name
        // does not point at contents that never arrived.
        if (::fsync(fd) != 0) {
            const int e = errno;
            ::close(fd);
            throw failure(e);
        }
        // close can be the first call to report a failed write, on network file systems for
        // instance, so its result counts too.
        if (::close(fd) != 0) throw failure(errno);
    }
    // One object owns one temporary file; a copy would rename or delete it a second time.
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    // Removes the temporary file of an object that was never committed, such as the pack when its
    // story could not be written. An empty m_tmp means there is nothing left to remove.
    ~PendingFile() {
        if (!m_tmp.empty()) ::unlink(m_tmp.c_str());
    }

    void commit() {
        // The temporary file lies in the target's own directory, hence on the same file system,
        // where rename swaps the name in one step: a reader sees the old file or the new one.
        if (::rename(m_tmp.c_str(), m_path.c_str()) != 0) throw failure(errno);
        // The file now goes by its real name, so the destructor must not look for the old one.
        // When rename fails this is not reached and the destructor cleans up.
        m_tmp.clear();
    }

private:
    Failure failure(int e) const { return Failure{"cannot write " + m_path + ": " + std::strerror(e)}; }

    std::string m_path, m_tmp;
};

// The temporary object lives until commit has returned or thrown, so a failed commit still removes
// its file.
void writeFile(const std::string& path, const std::string& bytes) { PendingFile(path, bytes).commit(); }

// Two names for one file: the same file on disk, or the same path once made absolute and
// tidied (for a file not written yet).
bool sameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    // The overload with an error code does not throw when a file is missing; it returns false and
    // the comparison by path below decides.
    if (std::filesystem::equivalent(a, b, ec)) return true;
    // weakly_canonical resolves the part of the path that exists and tidies the rest, so "a.pack"
    // and "./x/../a.pack" come out equal before either is written. If that fails, the path is
    // tidied as text alone.
    auto tidy = [](const std::string& p) {
        std::error_code e;
        std::filesystem::path full = std::filesystem::weakly_canonical(std::filesystem::absolute(p, e), e);
        return e ? std::filesystem::path(p).lexically_normal() : full;
    };
    return a == b || tidy(a) == tidy(b);
}

// A tool that writes over the file it reads loses the designer's work (a source becomes a pack).
void refuseOverwrites(const std::vector<std::string>& inputs,
                      const std::vector<std::pair<std::string, std::string>>& outputs) {
    // Each output is compared with the inputs and with the outputs before it, so a pair is tested
    // once. Call this before anything is opened for writing, since the messages promise that
    // nothing was written.
    for (size_t i = 0; i < outputs.size(); ++i) {
        const auto& [option, out] = outputs[i];
        for (const std::string& in : inputs)
            if (sameFile(out, in))
                throw Failure{option + " " + out + " names an input (" + in +
                              "), which would be overwritten; nothing was written"};
        for (size_t j = 0; j < i; ++j)
            if (sameFile(out, outputs[j].second))
                throw Failure{outputs[j].first + " and " + option + " name the same file (" + out +
                              "); nothing was written"};
    }
}

// A file name as one printable line: a newline in it would end the comment that quotes it.
std::string printable(const std::string& name) {
    std::string out;
    for (unsigned char c : name) {
        // The backslash is escaped as well, so a name that really contains the characters \n
        // cannot be taken for one with a newline.
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c < 0x20 || c == 0x7f) {
            char buf[8];
            // A tab becomes \x09. Bytes from 0x80 up are not escaped, so names in UTF-8 stay
            // readable.
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else out += static_cast<char>(c);
    }
    return out;
}

// The length must be above 6, so a file called just ".level" does not count as named.
bool namedAsSource(const std::string& path) { return path.size() > 6 && path.substr(path.size() - 6) == ".level"; }

// One rule for every command. Level data always holds a zero byte (the game writes version 1,
// whose first byte is 0, and any count below 2^24 has one too); a source is text and never does.
bool isSource(const std::string& path, const std::string& bytes) {
    // The name wins over the contents: a *.level file is parsed as a source even when it holds a
    // zero byte, and parseSourceFile then explains the error.
    return namedAsSource(path) || bytes.find('\0') == std::string::npos;
}

LevelSource parseSourceFile(const std::string& path, const std::string& bytes) {
    try {
        return parseLevelSource(bytes, path);
    } catch (const SourceError& e) {
        // The hint tells why the file was taken for a source when that may be the real mistake. A
        // *.level file without a zero byte gets none, as there the parser's message says enough.
        std::string hint;
        if (namedAsSource(path) && bytes.find('\0') != std::string::npos)
            hint = " (the file holds a zero byte, so it looks like level data: a level source is text)";
        else if (!namedAsSource(path))
            hint = " (read as a level source, as the file holds no zero byte; level data always holds one)";
        throw Failure{e.what() + hint};
    }
}

constexpr int kMaxSeconds = 1000000;  // over eleven days
constexpr int kMostThreads = 64;      // the search's own limit

// The options of all commands together. An empty optional means "not given", which lets a command
// choose its default or refuse a combination; parseArgs itself does not know which command takes
// which option.
struct Args {
    std::vector<std::string> plain;
    std::optional<std::string> pack, out, story, flags, clicks, daily, decode;
    std::optional<int> level, depth, columns, cogs, hearts, threads;
    std::optional<uint64_t> seed;
    std::optional<double> time;
    bool exact = false;
};

int toInt(const std::string& s, const std::string& what) {
    try {
        // used must reach the end of the text, so "12x" is refused. stol throws on empty text and
        // on overflow, and the catch gives these the same message. The upper bound keeps the value
        // within an int.
        size_t used = 0;
        long v = std::stol(s, &used);
        if (used != s.size() || v < 0 || v > 1000000000) throw std::invalid_argument(s);
        return static_cast<int>(v);
    } catch (const std::exception&) {
        throw Failure{what + " wants a whole number, not \"" + s + "\""};
    }
}

Args parseArgs(int argc, char** argv, int from) {
    Args a;
    // An option given twice keeps its last value. A lone "-" and words without a leading dash go
    // to plain, in the order given.
    for (int i = from; i < argc; ++i) {
        std::string s = argv[i];
        // Moves i on, so the next word is taken as the value even if it looks like an option: "-o
        // --pack" names a file "--pack".
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw Failure{s + " needs a value"};
            return argv[++i];
        };
        if (s == "--pack") a.pack = value();
        else if (s == "-o") a.out = value();
        else if (s == "--story") a.story = value();
        else if (s == "--flags") a.flags = value();
        else if (s == "--level") a.level = toInt(value(), "--level");
        else if (s == "--depth") a.depth = toInt(value(), "--depth");
        else if (s == "--columns") a.columns = toInt(value(), "--columns");
        else if (s == "--cogs") a.cogs = toInt(value(), "--cogs");
        else if (s == "--hearts") a.hearts = toInt(value(), "--hearts");
        else if (s == "--clicks") a.clicks = value();
        else if (s == "--daily") a.daily = value();
        else if (s == "--decode") a.decode = value();
        else if (s == "--seed") {
            const std::string v = value();
            size_t used = 0;
            try {
                // stoull would skip leading spaces and turn "-1" into a huge number without an
                // error, so the first character must be a digit.
                if (v.empty() || v[0] < '0' || v[0] > '9') throw std::invalid_argument(v);
                a.seed = std::stoull(v, &used);
            } catch (const std::exception&) {
                // Zero marks the failure for the check below, so that a bad start, an overflow and
                // trailing text share one message.
                used = 0;
            }
            if (used != v.size() || used == 0) throw Failure{"--seed wants a whole number from 0, not \"" + v + "\""};
        } else if (s == "--threads") {
            a.threads = toInt(value(), "--threads");
            if (*a.threads < 1 || *a.threads > kMostThreads)
                throw Failure{"--threads wants 1 to " + std::to_string(kMostThreads) + ", not " + std::to_string(*a.threads)};
        }
        else if (s == "--time") {
            std::string v = value();
            try {
                size_t used = 0;
                // stod also reads "nan" and "inf". The range test asks "not inside", since nan
                // fails every comparison and would slip through a test for "outside".
                a.time = std::stod(v, &used);
                // A deadline past the clock's range would wrap round to one already gone.
                if (used != v.size() || !(*a.time >= 0 && *a.time <= kMaxSeconds)) throw std::invalid_argument(v);
            } catch (const std::exception&) {
                throw Failure{"--time wants a number of seconds from 0 to " + std::to_string(kMaxSeconds) + ", not \"" +
                              v + "\""};
            }
        } else if (s == "--exact") a.exact = true;
        else if (s.size() > 1 && s[0] == '-') throw Failure{"unknown option " + s};
        else a.plain.push_back(s);
    }
    return a;
}

int32_t parseFlags(const std::string& names) {
    try {
        return parseFlagNames(names, "--flags");
    } catch (const SourceError& e) {
        throw Failure{e.what()};
    }
}

// Indented, but a piece (an object of plain values) stays on one line.
void printJson(std::ostream& out, const Json& j, int indent = 0) {
    // Decides what stays on one line: a plain value, anything empty, or an object whose members
    // are all plain. An array with elements is never flat, so a list of pieces gets one piece a
    // line.
    auto flat = [](const Json& v) {
        if (!v.is_object()) return !v.is_array() || v.empty();
        for (const auto& [k, x] : v.items())
            if (x.is_structured()) return false;
        return true;
    };
    if (flat(j)) {
        out << j.dump();
        return;
    }
    const std::string pad(indent + 1, ' ');
    bool first = true;
    out << (j.is_object() ? "{\n" : "[\n");
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (!first) out << ",\n";
        first = false;
        out << pad;
        // The key is dumped as a JSON string too, which adds the quotes and escapes what needs it.
        if (j.is_object()) out << Json(it.key()).dump() << ": ";
        printJson(out, *it, indent + 1);
    }
    out << "\n" << std::string(indent, ' ') << (j.is_object() ? "}" : "]");
}

// Shared by both forms of dump. The keys about cut-short, capped or trailing data appear only when
// they apply, so their absence means the data was read to its end as its counts say.
Json piecesJson(const LevelData& d) {
    Json j;
    j["version"] = d.version;
    if (d.version == 1 && d.versionField != 1) j["versionField"] = d.versionField;
    j["cogs"] = Json::array();
    for (const LevelCog& c : d.cogs) j["cogs"].push_back({{"x", c.x}, {"y", c.y}});
    j["hearts"] = Json::array();
    for (const LevelHeart& h : d.hearts) j["hearts"].push_back({{"x", h.x}, {"y", h.y}, {"rot", h.rot}});
    if (d.truncated) {
        j["truncated"] = true;
        j["readTo"] = d.end;
    }
    if (d.capped) {
        j["capped"] = true;
        j["readTo"] = d.end;
    }
    if (d.trailingBytes) j["trailingBytes"] = d.trailingBytes;
    return j;
}

Json flagsJson(int32_t flags) {
    Json names = Json::array();
    // Lists only bits that have a name. cmdDump prints the raw number beside the names, so an
    // unnamed bit still shows there.
    for (const FlagName& f : flagNames())
        if (flags & f.bit) names.push_back(f.name);
    return names;
}

// A level file: level data bytes, or a source (which carries its own flags and count).
struct LevelFile {
    // Level data in either case: for a source these are the bytes built from it, so hashing,
    // dumping and solving work the same on both kinds.
    std::string data;
    // Level data carries no flags, so this stays 0 unless the file was a source.
    int32_t flags = 0;
    std::optional<LevelSource> source;
};

// Level data that ends before its counts say: solving what is left would prove a level no one
// made. Empty when the data is whole.
std::string damage(const std::string& data) {
    LevelData d = readLevelData(data);
    // Only data that ends too early counts. Reading that stopped at the piece limit (capped) is
    // not reported here.
    if (!d.truncated) return {};
    return "is cut short at byte " + std::to_string(d.end) + " (" + std::to_string(data.size()) +
           " bytes; its counts promise more)";
}

// whole: damaged level data is an error (dump shows it instead).
LevelFile loadLevelFile(const std::string& path, bool whole) {
    LevelFile f;
    std::string bytes = readFile(path);
    if (isSource(path, bytes)) {
        f.source = parseSourceFile(path, bytes);
        f.data = writeLevelData(f.source->cogs, f.source->hearts);
        f.flags = f.source->flags;
    } else {
        if (std::string why = damage(bytes); whole && !why.empty()) throw Failure{path + " " + why};
        f.data = std::move(bytes);
    }
    return f;
}

Pack loadPack(const std::string& path) {
    try {
        // A Failure from readFile passes straight through; only a PackError needs the path put
        // before it.
        return readPack(readFile(path));
    } catch (const PackError& e) {
        throw Failure{path + ": " + e.what()};
    }
}

int cmdDump(const Args& a) {
    if (a.pack) {
        Pack p = loadPack(*a.pack);
        Json out;
        out["file"] = *a.pack;
        out["levels"] = Json::array();
        for (size_t i = 0; i < p.levels.size(); ++i) {
            Json l;
            // Counted from 0, the same number that solve --level takes. The pack's lists run in
            // parallel: entry i of each belongs to level i.
            l["index"] = i;
            l["best"] = p.minClicksArray[i];
            l["flags"] = p.special[i];
            l["flagNames"] = flagsJson(p.special[i]);
            l["md5"] = p.md5[i];
            l["bytes"] = p.levels[i].size();
            // Merges the keys into the level's own object, so they come out beside "md5" and
            // "bytes" and not one level deeper.
            l.update(piecesJson(readLevelData(p.levels[i])));
            out["levels"].push_back(l);
        }
        printJson(std::cout, out);
        std::cout << '\n';
        return 0;
    }
    if (a.plain.size() != 1) throw Failure{"dump wants one FILE, or --pack PACK"};
    LevelFile f = loadLevelFile(a.plain[0], false);
    Json out;
    out["file"] = a.plain[0];
    out["bytes"] = f.data.size();
    out["md5"] = md5Hex(f.data);
    // Flags and a best count exist only for a source. "best" is then a number, or the word
    // "unsolvable".
    if (f.source) {
        out["flags"] = f.flags;
        out["flagNames"] = flagsJson(f.flags);
        if (f.source->best) out["best"] = *f.source->best;
        if (f.source->unsolvable) out["best"] = "unsolvable";
    }
    out.update(piecesJson(readLevelData(f.data)));
    printJson(std::cout, out);
    std::cout << '\n';
    return 0;
}

// Reads and checks every source before it writes anything, so one bad source leaves the old pack
// and story as they were.
int cmdBuild(const Args& a) {
    if (!a.out) throw Failure{"build wants -o PACK"};
    if (a.plain.empty()) throw Failure{"build wants at least one level source"};
    std::vector<std::pair<std::string, std::string>> outputs{{"-o", *a.out}};
    if (a.story) outputs.emplace_back("--story", *a.story);
    refuseOverwrites(a.plain, outputs);
    Pack pack;
    std::string story;
    for (const std::string& path : a.plain) {
        const std::string bytes = readFile(path);
        if (!isSource(path, bytes))
            throw Failure{path + " is level data (it holds a zero byte), not a level source; "
                                 "import turns it into one"};
        LevelSource s = parseSourceFile(path, bytes);
        try {
            // Levels are numbered by their place on the command line, so changing the order of the
            // sources renumbers the pack.
            addLevel(pack, writeLevelData(s.cogs, s.hearts), s.flags, packCount(s));
        } catch (const std::runtime_error& e) {
            throw Failure{path + ": " + e.what()};
        }
        // Line n of the story file belongs to level n, so a second line here would shift the
        // stories of the levels after it.
        if (s.story && s.story->find('\n') != std::string::npos) throw Failure{path + ": a story line must be one line"};
        // A level without a story still adds an empty line to keep the numbering: stories "A",
        // none, "B" give "A", an empty line, "B".
        story += s.story.value_or("") + "\n";
    }
    // Both are written in full before either is replaced: a pack without its story (or the
    // other way round) would put the wrong story line before a level.
    PendingFile packFile(*a.out, writePack(pack));
    // Declared outside the if, so that the story's temporary file lives until the commits below.
    std::optional<PendingFile> storyFile;
    if (a.story) {
        try {
            storyFile.emplace(*a.story, story);
        } catch (const Failure& f) {
            // Leaving by this throw destroys packFile uncommitted, which removes its temporary
            // file and keeps the old pack.
            throw Failure{f.message + "; so " + *a.out + " was not written either"};
        }
    }
    packFile.commit();
    if (storyFile) {
        try {
            // Two renames cannot be one step. If this one fails the new pack is already in place,
            // so the message says which half was done.
            storyFile->commit();
        } catch (const Failure& f) {
            throw Failure{f.message + "; " + *a.out + " was written, but not its story"};
        }
    }
    return 0;
}

// The solver names cogs by their index in the board. This prints their positions in click order,
// such as "(24, 24) (40, 48)", so b must be built from the same level data.
std::string clickList(const Board& b, const std::vector<int>& cogs) {
    std::string s;
    for (int c : cogs) {
        if (!s.empty()) s += ' ';
        // Appended piece by piece: "(" + a temporary trips GCC 12's -Wrestrict in release builds.
        s.append("(").append(std::to_string(b.cogs()[c].x)).append(", ").append(std::to_string(b.cogs()[c].y)).append(")");
    }
    return s;
}

struct Verdict {
    // Means something only while error is empty.
    SolveResult result;
    std::string error;  // a level that cannot be searched (random orientations, odd ones)
};

// progress: the start of a line on stderr, about once a second of a long search; empty for none.
Verdict solveLevel(const std::string& data, int32_t flags, const Args& a, const std::string& progress) {
    Verdict v;
    try {
        // Inside the try with the search, so an invalid_argument from either one becomes v.error,
        // and a run over a pack can go on to its next level.
        Board board = Board::fromLevelData(data, flags);
        SolveOptions o;
        // A limit that was not given keeps the default of SolveOptions.
        if (a.time) o.timeLimit = *a.time;
        if (a.depth) o.depthLimit = *a.depth;
        // 0 leaves the number of threads to the solver.
        o.threads = a.threads.value_or(0);
        if (!progress.empty())
            o.progress = [progress](const SolveProgress& p) {
                std::cerr << progress << " region " << p.region << "/" << p.regions << ": no solution below "
                          << p.lowerBound << " clicks yet, " << p.expanded << " boards, " << static_cast<int>(p.seconds)
                          << " s\n";
            };
        v.result = solve(board, o);
    } catch (const std::invalid_argument& e) {
        v.error = e.what();
    }
    return v;
}

// Prints one level's answer; returns its exit status.
int report(const std::string& name, const std::string& data, int32_t flags, const Verdict& v) {
    if (!v.error.empty()) {
        std::cerr << "vessamire-levels: " << name << ": " << v.error << "\n";
        return 1;
    }
    const SolveResult& r = v.result;
    // Built again only to turn the solution's cog indexes into positions. The same data and flags
    // already made a board in solveLevel, or v.error would have been set.
    Board board = Board::fromLevelData(data, flags);
    switch (r.status) {
    case SolveStatus::Solved:
        std::cout << name << ": " << r.clicks << (r.clicks == 1 ? " click" : " clicks") << ", proven minimum\n";
        std::cout << "  solution: " << (r.solution.empty() ? "(none needed)" : clickList(board, r.solution)) << "\n";
        break;
    case SolveStatus::Unsolvable:
        std::cout << name << ": unsolvable: " << r.reason << "\n";
        break;
    case SolveStatus::LimitReached:
        std::cout << name << ": at least " << r.lowerBound << " clicks (" << r.reason << ")\n";
        break;
    }
    // A board that was solved as one region would only repeat its total. Two regions of 3 and 2
    // clicks print as "regions: 3 +2".
    if (r.regions.size() > 1 && r.status == SolveStatus::Solved) {
        std::cout << "  regions:";
        for (size_t i = 0; i < r.regions.size(); ++i) std::cout << (i ? " +" : " ") << r.regions[i].clicks;
        std::cout << "\n";
    }
    char secs[32];
    // Formatted apart from cout, so that its number format is not changed for later output.
    std::snprintf(secs, sizeof secs, "%.3f", r.seconds);
    // Flushed: piped, a pack's answers would otherwise wait for the slowest level.
    std::cout << "  boards expanded: " << r.expanded << ", time: " << secs << " s" << std::endl;
    // "Unsolvable" is a full answer and gives 0; only a search that stopped early gives 2.
    return r.status == SolveStatus::LimitReached ? 2 : 0;
}

int cmdSolve(const Args& a) {
    if (a.pack) {
        if (!a.plain.empty()) throw Failure{"solve wants either FILE or --pack PACK"};
        Pack p = loadPack(*a.pack);
        // Levels count from 0, so a pack of ten takes 0 to 9.
        if (a.level && static_cast<size_t>(*a.level) >= p.levels.size())
            throw Failure{"the pack has no level " + std::to_string(*a.level) + " (it holds " +
                          std::to_string(p.levels.size()) + ")"};
        int status = 0;
        for (size_t i = 0; i < p.levels.size(); ++i) {
            if (a.level && static_cast<size_t>(*a.level) != i) continue;
            const std::string name = "level " + std::to_string(i);
            // A damaged level is reported and skipped, so the rest of the pack still gets its
            // answers.
            if (std::string why = damage(p.levels[i]); !why.empty()) {
                std::cerr << "vessamire-levels: " << *a.pack << ": " << name << ": its level data " << why << "\n";
                status = 1;
                continue;
            }
            Verdict v = solveLevel(p.levels[i], p.special[i], a, "  ...");
            // A failed level outranks a search limit elsewhere.
            const int s = report(name, p.levels[i], p.special[i], v);
            // A plain max would let 2 win over 1, so 1 is tested for first: levels that return 0,
            // 2 and 1 end as 1, while 0, 2 and 0 end as 2.
            status = status == 1 || s == 1 ? 1 : std::max(status, s);
        }
        return status;
    }
    if (a.plain.size() != 1) throw Failure{"solve wants one FILE, or --pack PACK"};
    if (a.level) throw Failure{"--level goes with --pack"};
    LevelFile f = loadLevelFile(a.plain[0], true);
    // --flags replaces the source's own flags altogether; the two sets are not joined.
    int32_t flags = a.flags ? parseFlags(*a.flags) : f.flags;
    return report(a.plain[0], f.data, flags, solveLevel(f.data, flags, a, "  ..."));
}

int cmdVerify(const Args& a) {
    if (!a.pack || !a.plain.empty()) throw Failure{"verify wants --pack PACK"};
    Pack p = loadPack(*a.pack);
    int bad = 0, unproven = 0;
    for (size_t i = 0; i < p.levels.size(); ++i) {
        const std::string name = "level " + std::to_string(i);
        // For an end-game level the expected answer is turned round: "unsolvable" passes and a
        // solution is the failure.
        const bool endGame = (p.special[i] & kEndGameHack) != 0;
        Verdict v = solveLevel(p.levels[i], p.special[i], a, "  " + name + " ...");
        const SolveResult& r = v.result;
        // The tests below run in order and the first that applies wins. A search error, cut-short
        // data and an undo mismatch come before the search limit, so they count as failures even
        // where the search did not finish.
        std::string problem;
        if (!v.error.empty()) {
            problem = v.error;
        } else if (readLevelData(p.levels[i]).truncated) {
            problem = "its level data " + damage(p.levels[i]);
        } else if (std::string undo = undoMismatch(Board::fromLevelData(p.levels[i], p.special[i])); !undo.empty()) {
            problem = undo + ", so undo could beat the count";
        } else if (r.status == SolveStatus::LimitReached) {
            // Not a fault of the level: the search stopped first (exit status 2, as the usage says).
            std::cout << name << ": not proven: at least " << r.lowerBound << " clicks (" << r.reason << ")"
                      << std::endl;
            ++unproven;
            // Skips the printing below: the level is neither ok nor failed.
            continue;
        } else if (endGame) {
            if (r.status == SolveStatus::Solved)
                problem = "the end game can be solved in " + std::to_string(r.clicks) + " clicks";
        } else if (r.status == SolveStatus::Unsolvable) {
            problem = "unsolvable: " + r.reason;
        } else if (r.clicks != p.minClicksArray[i]) {
            // Needed only to write the shorter or longer true solution as positions.
            Board board = Board::fromLevelData(p.levels[i], p.special[i]);
            problem = "best-possible count " + std::to_string(p.minClicksArray[i]) + ", but the minimum is " +
                      std::to_string(r.clicks) + ": " + clickList(board, r.solution);
        }
        // Flushed line by line: piped, the answers would otherwise wait for the slowest level.
        if (problem.empty()) {
            std::cout << name << ": ok, " << (endGame ? "unsolvable end game" : std::to_string(r.clicks) + (r.clicks == 1 ? " click" : " clicks"))
                      << std::endl;
        } else {
            std::cout << name << ": FAILED: " << problem << std::endl;
            ++bad;
        }
    }
    const std::string of = " of " + std::to_string(p.levels.size()) + " levels ";
    if (bad) std::cerr << "vessamire-levels: " << bad << of << "failed\n";
    if (unproven) std::cerr << "vessamire-levels: " << unproven << of << "not proven: the search limit came first\n";
    // A failed level decides the status even if others were not proven.
    return bad ? 1 : unproven ? 2 : 0;
}

// Reads the file as level data whatever its name, turns it into source text, and tells on stderr
// what could not be carried over unchanged, so that stdout holds nothing but the source.
int cmdImport(const Args& a) {
    if (a.plain.size() != 1) throw Failure{"import wants one FILE"};
    const std::string path = a.plain[0];
    if (a.out) refuseOverwrites({path}, {{"-o", *a.out}});
    std::string bytes = readFile(path);
    LevelData d = readLevelData(bytes);
    LevelSource s;
    // Level data has no flags of its own, so they come from the command line or are none.
    s.flags = a.flags ? parseFlags(*a.flags) : 0;
    s.cogs = d.cogs;
    s.hearts = d.hearts;
    // A source writes 0 to 3 or random; the game turns other values the same way as these.
    for (LevelHeart& h : s.hearts) {
        if (h.rot >= -1 && h.rot <= 3) continue;
        // Negative values all mean random and become -1; higher ones wrap round by fours, so 6
        // becomes 2.
        const int32_t as = h.rot < 0 ? -1 : h.rot % 4;
        std::cerr << "vessamire-levels: note: the heart at (" << h.x << ", " << h.y << ") has orientation " << h.rot
                  << ", written as " << (as < 0 ? std::string("? (random)") : std::to_string(as)) << "\n";
        h.rot = as;
    }
    // The file name alone, without its directories, goes through printable because it ends up in a
    // one-line comment of the source.
    s.comments.push_back("imported from " + printable(std::filesystem::path(path).filename().string()));
    if (d.truncated) std::cerr << "vessamire-levels: note: " << path << " is cut short at byte " << d.end << "\n";
    if (d.capped)
        std::cerr << "vessamire-levels: note: " << path << " holds more than " << kMaxLevelPieces
                  << " pieces; read as far as byte " << d.end << ", as the game does\n";

    // The count, when the level can be proven quickly.
    try {
        SolveOptions o;
        o.timeLimit = a.time.value_or(10.0);
        // Solves the level with its orientations already rewritten, which is the level the source
        // will describe.
        SolveResult r = solve(Board(s.cogs, s.hearts, s.flags), o);
        // Only a proven count becomes the source's best. The other outcomes are kept as comments,
        // so an unproven bound cannot pass for the answer.
        if (r.status == SolveStatus::Solved) s.best = r.clicks;
        else if (r.status == SolveStatus::Unsolvable) s.comments.push_back("unsolvable: " + r.reason);
        else s.comments.push_back("best: at least " + std::to_string(r.lowerBound) + " (not proven)");
    } catch (const std::invalid_argument& e) {
        s.comments.push_back(std::string("no best count: ") + e.what());
    }

    std::string text = writeLevelSource(s, a.exact ? PieceOrder::Exact : PieceOrder::Diagram);
    // The text is parsed again and built into bytes, so the note below rests on what the source
    // really produces. Any difference in the bytes also changes the md5 hash.
    LevelSource back = parseLevelSource(text, "import");
    if (writeLevelData(back.cogs, back.hearts) != bytes)
        std::cerr << "vessamire-levels: note: the source builds different bytes from " << path
                  << (a.exact ? "" : " (use --exact to keep the piece order)") << ", so its level hash will change\n";
    if (a.out) writeFile(*a.out, text);
    else std::cout << text;
    return 0;
}

int cmdSheet(const Args& a) {
    if (!a.pack || !a.out || !a.plain.empty()) throw Failure{"sheet wants --pack PACK -o FILE.png"};
    // toInt lets 0 through, so it has to be refused here.
    if (a.columns && *a.columns < 1) throw Failure{"--columns wants 1 or more, not " + std::to_string(*a.columns)};
    refuseOverwrites({*a.pack}, {{"-o", *a.out}});
    Pack p = loadPack(*a.pack);
    try {
        sheet::writePng(sheet::render(p, a.columns.value_or(6)), *a.out);
    } catch (const std::runtime_error& e) {
        throw Failure{e.what()};
    }
    return 0;
}

// "A-B", or "A" for a range of one.
std::pair<int, int> parseClickRange(const std::string& v) {
    // Splits at the first dash. "6-8" gives 6 and 8 and "7" gives 7 twice, while "6-" and "6-8-9"
    // fail in toInt because a part is empty or has text left over. Whether A is at most B is not
    // checked here.
    const size_t dash = v.find('-');
    auto part = [&](const std::string& p) {
        try {
            return toInt(p, "--clicks");
        } catch (const Failure&) {
            throw Failure{"--clicks wants a range such as 6-8, not \"" + v + "\""};
        }
    };
    if (dash == std::string::npos) return {part(v), part(v)};
    return {part(v.substr(0, dash)), part(v.substr(dash + 1))};
}

int cmdGenerate(const Args& a) {
    if (!a.plain.empty()) throw Failure{"generate takes no FILE (-o FILE writes the source)"};
    GeneratorKnobs k;
    std::string asked;
    if (a.daily) {
        // The date fixes the seed and the other knobs, so a knob given beside it would make some
        // other level than the day's.
        if (a.seed || a.cogs || a.hearts || a.clicks) throw Failure{"--daily sets the knobs itself: give it alone"};
        const std::optional<CivilDate> date = parseDateText(*a.daily);
        if (!date) throw Failure{"--daily wants a date such as 2027-01-04, not \"" + *a.daily + "\""};
        k = dailyKnobs(*date);
        asked = "the daily level of " + dateText(*date) + ": ";
    } else {
        if (!a.seed) throw Failure{"generate wants --seed N (or --daily YYYY-MM-DD)"};
        // Knobs that were not given keep the defaults of GeneratorKnobs.
        k.seed = *a.seed;
        if (a.cogs) k.cogs = *a.cogs;
        if (a.hearts) k.hearts = *a.hearts;
        if (a.clicks) std::tie(k.minClicks, k.maxClicks) = parseClickRange(*a.clicks);
    }
    // Writes out every knob, defaults included, so the comment in the source is enough to make the
    // level again, also for a daily one.
    asked += "--seed " + std::to_string(k.seed) + " --cogs " + std::to_string(k.cogs) + " --hearts " +
             std::to_string(k.hearts) + " --clicks " + std::to_string(k.minClicks) + "-" + std::to_string(k.maxClicks);
    if (a.out) refuseOverwrites({}, {{"-o", *a.out}});
    GeneratedLevel g;
    try {
        g = generateLevel(k);
    } catch (const GeneratorError& e) {
        throw Failure{e.what()};
    }
    LevelSource s;
    s.cogs = g.cogs;
    s.hearts = g.hearts;
    // The generator's count, which the usage text promises is proven, so it is not solved again
    // here.
    s.best = g.clicks;
    const std::string data = writeLevelData(s.cogs, s.hearts);
    s.comments.push_back("generated: " + asked);
    s.comments.push_back("code: " + encodeLevelCode(data));
    // The board the proven solution leaves, cropped to its hearts.
    int64_t left = INT64_MAX, top = INT64_MAX, right = INT64_MIN, bottom = INT64_MIN;
    for (const LevelHeart& h : g.picture) {
        left = std::min(left, h.x), right = std::max(right, h.x);
        top = std::min(top, h.y), bottom = std::max(bottom, h.y);
    }
    s.comments.push_back("solved:");
    // Walks the box cell by cell from its top left corner. A heart shows only if its distance from
    // that corner is a multiple of kCellSize; two hearts with one empty cell between them give
    // "#.#".
    for (int64_t y = top; y <= bottom; y += kCellSize) {
        std::string row = "  ";
        for (int64_t x = left; x <= right; x += kCellSize) {
            bool here = false;
            for (const LevelHeart& h : g.picture) here = here || (h.x == x && h.y == y);
            row += here ? '#' : '.';
        }
        s.comments.push_back(row);
    }
    // Exact keeps the order of the pieces, so that building this source gives the bytes whose code
    // and hash are reported.
    const std::string text = writeLevelSource(s, PieceOrder::Exact);
    // Serves only to look up the positions of the clicked cogs for clickList.
    Board board(g.cogs, g.hearts, 0);
    std::ostringstream count;
    count << "proven best: " << g.clicks << (g.clicks == 1 ? " click" : " clicks") << " (" << clickList(board, g.solution)
          << "), level hash " << md5Hex(data) << "\n";
    if (a.out) {
        writeFile(*a.out, text);
        std::cout << count.str();
    } else {
        // Without -o the source itself takes stdout, so the summary moves to stderr and a
        // redirected file holds the source alone.
        std::cout << text;
        std::cerr << count.str();
    }
    return 0;
}

int cmdCode(const Args& a) {
    if (a.decode) {
        if (!a.plain.empty() || !a.out) throw Failure{"code --decode wants CODE -o FILE"};
        std::string data;
        try {
            data = decodeLevelCode(*a.decode);
        } catch (const LevelCodeError& e) {
            // Reported here and not thrown as a Failure, because main would turn that into status
            // 1 and a damaged code must give 2.
            std::cerr << "vessamire-levels: " << e.what() << "\n";
            return 2;
        }
        writeFile(*a.out, data);
        // Read back from the decoded bytes to tell the designer what the code held.
        const LevelData d = readLevelData(data);
        std::cout << *a.out << ": " << d.cogs.size() << (d.cogs.size() == 1 ? " cog, " : " cogs, ") << d.hearts.size()
                  << (d.hearts.size() == 1 ? " heart" : " hearts") << ", level hash " << md5Hex(data) << "\n";
        return 0;
    }
    if (a.plain.size() != 1 || a.out) throw Failure{"code wants one FILE (or --decode CODE -o FILE)"};
    // Damaged level data is let through, since a code only spells out the bytes and needs no whole
    // level.
    LevelFile f = loadLevelFile(a.plain[0], false);
    if (f.flags)
        std::cerr << "vessamire-levels: note: a code holds the level data alone, not the flags (" << flagsText(f.flags)
                  << ")\n";
    std::cout << encodeLevelCode(f.data) << "\n";
    return 0;
}

}  // namespace

// Picks the command and turns whatever it throws into one line on stderr and status 1. The
// commands return their own status otherwise, so 2 comes only from them.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << kUsage;
        return 1;
    }
    const std::string cmd = argv[1];
    try {
        // Help and version are answered before the other arguments are parsed, so a bad option
        // after them does no harm.
        if (cmd == "--help" || cmd == "-h" || cmd == "help") {
            std::cout << kUsage;
            return 0;
        }
        if (cmd == "--version") {
            std::cout << "vessamire-levels " << kVersion << "\n";
            return 0;
        }
        Args a = parseArgs(argc, argv, 2);
        if (cmd == "dump") return cmdDump(a);
        if (cmd == "build") return cmdBuild(a);
        if (cmd == "solve") return cmdSolve(a);
        if (cmd == "verify") return cmdVerify(a);
        if (cmd == "import") return cmdImport(a);
        if (cmd == "sheet") return cmdSheet(a);
        if (cmd == "generate") return cmdGenerate(a);
        if (cmd == "code") return cmdCode(a);
        std::cerr << "vessamire-levels: unknown command \"" << cmd << "\"\n" << kUsage;
        return 1;
    } catch (const Failure& f) {
        std::cerr << "vessamire-levels: " << f.message << "\n";
        return 1;
    } catch (const std::exception& e) {
        // Errors that no command turned into a Failure, such as the JSON library refusing a file
        // name that is not valid UTF-8.
        std::cerr << "vessamire-levels: " << e.what() << "\n";
        return 1;
    }
}
