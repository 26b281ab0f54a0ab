// vessamire-levels: the level designer's tool. Builds the pack from level sources, dumps packs
// and level files as JSON, proves best-possible counts, imports editor files, draws contact sheets.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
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
#include "leveldata/level_data.h"
#include "leveldata/level_source.h"
#include "leveldata/md5.h"
#include "leveldata/pack.h"
#include "sheet.h"
#include "solver/solver.h"
#include "vessamire_version.h"

namespace {

using namespace vessamire;
using Json = nlohmann::ordered_json;

constexpr const char* kUsage =
    "usage: vessamire-levels COMMAND ...\n"
    "  dump FILE                      a level file (level data, or a .level source) as JSON\n"
    "  dump --pack PACK               every level of a pack as JSON\n"
    "  build SOURCES... -o PACK [--story STORY]\n"
    "                                 the pack from level sources, in the order given;\n"
    "                                 --story also writes their story lines\n"
    "  solve FILE|--pack PACK [--level N] [--flags NAMES] [--time SECONDS] [--depth N]\n"
    "                                 the least clicks and one optimal sequence\n"
    "  verify --pack PACK [--time SECONDS]\n"
    "                                 every best-possible count is the proven minimum,\n"
    "                                 every end-game level is unsolvable\n"
    "  import FILE [--exact] [--flags NAMES] [-o OUT]\n"
    "                                 a level file from the editor as source text\n"
    "  sheet --pack PACK -o FILE.png [--columns N]\n"
    "                                 every starting board in a grid\n"
    "  --help                         this text\n"
    "  --version                      the version\n"
    "Exit status: 0 done, 1 bad input or a failed check, 2 a search limit came first.\n";

// Bad input: a message for stderr and exit status 1.
struct Failure {
    std::string message;
};

// Level sources and packs are small; anything near this is not one.
constexpr size_t kMaxInputBytes = 64u << 20;

std::string readFile(const std::string& path) {
    std::string error;
    auto bytes = vessamire::assets::readFile(path, kMaxInputBytes, error);
    if (!bytes) throw Failure{error};
    return *bytes;
}

void writeFile(const std::string& path, const std::string& bytes) {
    // Written beside the target under a fresh name and renamed, so a failed build
    // never leaves half a pack, and nothing planted at the temporary name is written through.
    std::string tmp;
    int fd = -1;
    for (int n = 0; fd < 0 && n < 100; ++n) {
        tmp = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(n);
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) throw Failure{"cannot write " + path + ": " + std::strerror(errno)};
    auto fail = [&](int e) {
        ::unlink(tmp.c_str());
        return Failure{"cannot write " + path + ": " + std::strerror(e)};
    };
    for (size_t done = 0; done < bytes.size();) {
        ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) {
            const int e = errno;
            ::close(fd);
            throw fail(e);
        }
        done += static_cast<size_t>(w);
    }
    if (::fsync(fd) != 0) {
        const int e = errno;
        ::close(fd);
        throw fail(e);
    }
    if (::close(fd) != 0) throw fail(errno);
    if (::rename(tmp.c_str(), path.c_str()) != 0) throw fail(errno);
}

// A file name as one printable line: a newline in it would end the comment that quotes it.
std::string printable(const std::string& name) {
    std::string out;
    for (unsigned char c : name) {
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c < 0x20 || c == 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else out += static_cast<char>(c);
    }
    return out;
}

bool isSource(const std::string& path) { return path.size() > 6 && path.substr(path.size() - 6) == ".level"; }

constexpr int kMaxSeconds = 1000000;  // over eleven days

struct Args {
    std::vector<std::string> plain;
    std::optional<std::string> pack, out, story, flags;
    std::optional<int> level, depth, columns;
    std::optional<double> time;
    bool exact = false;
};

int toInt(const std::string& s, const std::string& what) {
    try {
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
    for (int i = from; i < argc; ++i) {
        std::string s = argv[i];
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
        else if (s == "--time") {
            std::string v = value();
            try {
                size_t used = 0;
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
        return parseLevelSource("flags: " + names + "\n", "--flags").flags;
    } catch (const SourceError& e) {
        throw Failure{e.what()};
    }
}

// Indented, but a piece (an object of plain values) stays on one line.
void printJson(std::ostream& out, const Json& j, int indent = 0) {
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
        if (j.is_object()) out << Json(it.key()).dump() << ": ";
        printJson(out, *it, indent + 1);
    }
    out << "\n" << std::string(indent, ' ') << (j.is_object() ? "}" : "]");
}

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
    for (const FlagName& f : flagNames())
        if (flags & f.bit) names.push_back(f.name);
    return names;
}

// A level file: level data bytes, or a source (which carries its own flags and count).
struct LevelFile {
    std::string data;
    int32_t flags = 0;
    std::optional<LevelSource> source;
};

LevelFile loadLevelFile(const std::string& path) {
    LevelFile f;
    std::string bytes = readFile(path);
    if (isSource(path)) {
        try {
            f.source = parseLevelSource(bytes, path);
        } catch (const SourceError& e) {
            throw Failure{e.what()};
        }
        f.data = writeLevelData(f.source->cogs, f.source->hearts);
        f.flags = f.source->flags;
    } else {
        f.data = std::move(bytes);
    }
    return f;
}

Pack loadPack(const std::string& path) {
    try {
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
            l["index"] = i;
            l["best"] = p.minClicksArray[i];
            l["flags"] = p.special[i];
            l["flagNames"] = flagsJson(p.special[i]);
            l["md5"] = p.md5[i];
            l["bytes"] = p.levels[i].size();
            l.update(piecesJson(readLevelData(p.levels[i])));
            out["levels"].push_back(l);
        }
        printJson(std::cout, out);
        std::cout << '\n';
        return 0;
    }
    if (a.plain.size() != 1) throw Failure{"dump wants one FILE, or --pack PACK"};
    LevelFile f = loadLevelFile(a.plain[0]);
    Json out;
    out["file"] = a.plain[0];
    out["bytes"] = f.data.size();
    out["md5"] = md5Hex(f.data);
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

int cmdBuild(const Args& a) {
    if (!a.out) throw Failure{"build wants -o PACK"};
    if (a.plain.empty()) throw Failure{"build wants at least one level source"};
    Pack pack;
    std::string story;
    for (const std::string& path : a.plain) {
        LevelSource s;
        try {
            s = parseLevelSource(readFile(path), path);
            addLevel(pack, writeLevelData(s.cogs, s.hearts), s.flags, packCount(s));
        } catch (const SourceError& e) {
            throw Failure{e.what()};
        } catch (const std::runtime_error& e) {
            throw Failure{path + ": " + e.what()};
        }
        if (s.story && s.story->find('\n') != std::string::npos) throw Failure{path + ": a story line must be one line"};
        story += s.story.value_or("") + "\n";
    }
    writeFile(*a.out, writePack(pack));
    if (a.story) writeFile(*a.story, story);
    return 0;
}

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
    SolveResult result;
    std::string error;  // a level that cannot be searched (random orientations, odd ones)
};

Verdict solveLevel(const std::string& data, int32_t flags, const Args& a, bool progress) {
    Verdict v;
    try {
        Board board = Board::fromLevelData(data, flags);
        SolveOptions o;
        if (a.time) o.timeLimit = *a.time;
        if (a.depth) o.depthLimit = *a.depth;
        if (progress)
            o.progress = [](const SolveProgress& p) {
                std::cerr << "  ... region " << p.region << "/" << p.regions << ": no solution below "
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
    if (r.regions.size() > 1 && r.status == SolveStatus::Solved) {
        std::cout << "  regions:";
        for (size_t i = 0; i < r.regions.size(); ++i) std::cout << (i ? " +" : " ") << r.regions[i].clicks;
        std::cout << "\n";
    }
    char secs[32];
    std::snprintf(secs, sizeof secs, "%.3f", r.seconds);
    std::cout << "  boards expanded: " << r.expanded << ", time: " << secs << " s\n";
    return r.status == SolveStatus::LimitReached ? 2 : 0;
}

int cmdSolve(const Args& a) {
    if (a.pack) {
        if (!a.plain.empty()) throw Failure{"solve wants either FILE or --pack PACK"};
        Pack p = loadPack(*a.pack);
        if (a.level && static_cast<size_t>(*a.level) >= p.levels.size())
            throw Failure{"the pack has no level " + std::to_string(*a.level) + " (it holds " +
                          std::to_string(p.levels.size()) + ")"};
        int status = 0;
        for (size_t i = 0; i < p.levels.size(); ++i) {
            if (a.level && static_cast<size_t>(*a.level) != i) continue;
            Verdict v = solveLevel(p.levels[i], p.special[i], a, true);
            status = std::max(status, report("level " + std::to_string(i), p.levels[i], p.special[i], v));
        }
        return status;
    }
    if (a.plain.size() != 1) throw Failure{"solve wants one FILE, or --pack PACK"};
    if (a.level) throw Failure{"--level goes with --pack"};
    LevelFile f = loadLevelFile(a.plain[0]);
    int32_t flags = a.flags ? parseFlags(*a.flags) : f.flags;
    return report(a.plain[0], f.data, flags, solveLevel(f.data, flags, a, true));
}

int cmdVerify(const Args& a) {
    if (!a.pack || !a.plain.empty()) throw Failure{"verify wants --pack PACK"};
    Pack p = loadPack(*a.pack);
    int bad = 0;
    for (size_t i = 0; i < p.levels.size(); ++i) {
        const std::string name = "level " + std::to_string(i);
        const bool endGame = (p.special[i] & kEndGameHack) != 0;
        Verdict v = solveLevel(p.levels[i], p.special[i], a, false);
        const SolveResult& r = v.result;
        std::string problem;
        if (!v.error.empty()) {
            problem = v.error;
        } else if (readLevelData(p.levels[i]).truncated) {
            problem = "its level data is cut short";
        } else if (std::string undo = undoMismatch(Board::fromLevelData(p.levels[i], p.special[i])); !undo.empty()) {
            problem = undo + ", so undo could beat the count";
        } else if (r.status == SolveStatus::LimitReached) {
            problem = "not proven: at least " + std::to_string(r.lowerBound) + " clicks (" + r.reason + ")";
        } else if (endGame) {
            if (r.status == SolveStatus::Solved)
                problem = "the end game can be solved in " + std::to_string(r.clicks) + " clicks";
        } else if (r.status == SolveStatus::Unsolvable) {
            problem = "unsolvable: " + r.reason;
        } else if (r.clicks != p.minClicksArray[i]) {
            Board board = Board::fromLevelData(p.levels[i], p.special[i]);
            problem = "best-possible count " + std::to_string(p.minClicksArray[i]) + ", but the minimum is " +
                      std::to_string(r.clicks) + ": " + clickList(board, r.solution);
        }
        if (problem.empty()) {
            std::cout << name << ": ok, " << (endGame ? "unsolvable end game" : std::to_string(r.clicks) + (r.clicks == 1 ? " click" : " clicks"))
                      << "\n";
        } else {
            std::cout << name << ": FAILED: " << problem << "\n";
            ++bad;
        }
    }
    if (bad) {
        std::cerr << "vessamire-levels: " << bad << " of " << p.levels.size() << " levels failed\n";
        return 1;
    }
    return 0;
}

int cmdImport(const Args& a) {
    if (a.plain.size() != 1) throw Failure{"import wants one FILE"};
    const std::string path = a.plain[0];
    std::string bytes = readFile(path);
    LevelData d = readLevelData(bytes);
    LevelSource s;
    s.flags = a.flags ? parseFlags(*a.flags) : 0;
    s.cogs = d.cogs;
    s.hearts = d.hearts;
    s.comments.push_back("imported from " + printable(std::filesystem::path(path).filename().string()));
    if (d.truncated) std::cerr << "vessamire-levels: note: " << path << " is cut short at byte " << d.end << "\n";
    if (d.capped)
        std::cerr << "vessamire-levels: note: " << path << " holds more than " << kMaxLevelPieces
                  << " pieces; read as far as byte " << d.end << ", as the game does\n";

    // The count, when the level can be proven quickly.
    try {
        SolveOptions o;
        o.timeLimit = a.time.value_or(10.0);
        SolveResult r = solve(Board(s.cogs, s.hearts, s.flags), o);
        if (r.status == SolveStatus::Solved) s.best = r.clicks;
        else if (r.status == SolveStatus::Unsolvable) s.comments.push_back("unsolvable: " + r.reason);
        else s.comments.push_back("best: at least " + std::to_string(r.lowerBound) + " (not proven)");
    } catch (const std::invalid_argument& e) {
        s.comments.push_back(std::string("no best count: ") + e.what());
    }

    std::string text = writeLevelSource(s, a.exact ? PieceOrder::Exact : PieceOrder::Diagram);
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
    Pack p = loadPack(*a.pack);
    try {
        sheet::writePng(sheet::render(p, a.columns.value_or(6)), *a.out);
    } catch (const std::runtime_error& e) {
        throw Failure{e.what()};
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << kUsage;
        return 1;
    }
    const std::string cmd = argv[1];
    try {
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
        std::cerr << "vessamire-levels: unknown command \"" << cmd << "\"\n" << kUsage;
        return 1;
    } catch (const Failure& f) {
        std::cerr << "vessamire-levels: " << f.message << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "vessamire-levels: " << e.what() << "\n";
        return 1;
    }
}
