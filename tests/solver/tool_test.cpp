// The level tool end to end: its output on hand-made files and its exit status on bad input.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "leveldata/level_data.h"
#include "leveldata/level_source.h"
#include "leveldata/pack.h"

namespace vessamire {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// One finished run of the tool: its exit status and the full text of its two output streams.
// status is -1 when the shell that ran it did not exit normally, which equals none of the statuses
// the tests expect.
struct ToolRun {
    int status;
    std::string out, err;
};

// Gives each test a folder of its own and ways to put files there and run the tool on them. Files
// stay for the length of one test, so a later run can read what an earlier one wrote.
class Tool : public ::testing::Test {
protected:
    void SetUp() override {
        // The process number and the test name together keep tests that run at the same time in
        // separate processes out of each other's files.
        m_dir = fs::temp_directory_path() /
                ("vessamire-levels-test-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process numbers come round again, so a run that was killed before TearDown may have left
        // a folder of this name. It must go, because many tests check that some file does not
        // exist.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    // remove_all deletes a symbolic link itself, not what it points to, so the links that tests
    // make are no trouble here.
    void TearDown() override { fs::remove_all(m_dir); }

    // Only joins the names and creates nothing, so it also serves for files that are meant to be
    // missing.
    std::string path(const std::string& name) const { return (m_dir / name).string(); }

    // Replaces any file of that name and returns its full path, ready for q(). Binary mode and the
    // string's own length keep zero bytes and newlines as they are.
    std::string write(const std::string& name, const std::string& bytes) const {
        // The stream is a temporary, destroyed at the end of this statement, so the bytes are
        // flushed and the file closed before the tool can be started on it.
        std::ofstream(path(name), std::ios::binary) << bytes;
        return path(name);
    }

    // Gives an empty string for a file that cannot be opened, so an empty result does not prove
    // that the file exists.
    static std::string read(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Runs the tool through the shell and waits for it. args goes in as it stands, so the shell
    // splits it into words and a path in it must pass through q() first. Each run overwrites the
    // same two files, "stdout" and "stderr" in the test's folder, which is why their text is
    // copied into the result at once.
    ToolRun run(const std::string& args) const {
        std::string cmd = std::string("'") + VESSAMIRE_LEVELS_TOOL + "' " + args + " >'" + path("stdout") + "' 2>'" +
                          path("stderr") + "'";
        int raw = std::system(cmd.c_str());
        // system() hands back a wait status, not an exit code: exit code 2 arrives as 512 on
        // Linux, and WEXITSTATUS turns it back into 2. A failed system() gives -1, which WIFEXITED
        // does not take for a normal exit.
        ToolRun r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read(path("stdout")), read(path("stderr"))};
        return r;
    }

    // Makes one shell word of a path, even with spaces or a newline in it. The path itself must
    // hold no single quote, since that would end the word early.
    std::string q(const std::string& p) const { return "'" + p + "'"; }

    fs::path m_dir;
};

// Four bytes, highest first: 258 becomes 00 00 01 02 and -1 becomes ff ff ff ff. The shifts are
// done on the unsigned value, so negative numbers need no special care.
std::string be32(int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8) s.push_back(static_cast<char>((u >> shift) & 255));
    return s;
}

// An empty diagram: rows may leave out their spaces, so 25 empty lines will do.
const std::string kBoard = "board:\n" + std::string(kDiagramPoints, '\n');

// The smallest level with something to solve, used by most tests here. The counts the tests expect
// fit a click adding one to an orientation that wraps at 4: a heart at 1 takes three clicks to
// reach 0, and one at 3 takes a single click. kBoard must stay above this line, because strings in
// one file are built in order of definition.
const std::string kLevel = "# one cog\n"
                           "best: 3\n"
                           "flags: none\n" +
                           kBoard +
                           "cog 48 48\n"
                           "heart 44 44 1\n";

// No command at all is an error, while asking for help is a success, so scripts can tell the two
// apart by status.
TEST_F(Tool, UsageAndUnknownCommands) {
    EXPECT_EQ(run("").status, 1);
    EXPECT_EQ(run("--help").status, 0);
    ToolRun r = run("frobnicate");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("unknown command"), std::string::npos);
    EXPECT_EQ(run("dump --bogus x").status, 1);
}

TEST_F(Tool, DumpHandMadeLevelFiles) {
    struct Case {
        std::string name, bytes;
        int version;
        std::vector<std::pair<int, int>> cogs;
        bool truncated;
    };
    // Strings with zero bytes are given their length, since a plain literal would end at the first
    // zero. "version0" has no two-byte version in front, and its 2 and 3 come out as 24 and 32,
    // that is 8 * n + 8. "snapped" goes to multiples of 4: 6 becomes 8 and 5 becomes 4. Version 2
    // is reported as 1. "short" promises three cogs and holds one, which dump still shows.
    std::vector<Case> cases{
        {"empty", std::string("\0\1\0\0\0\0\0\0\0\0", 10), 1, {}, false},
        {"version0", be32(1) + be32(2) + be32(3) + be32(0), 0, {{24, 32}}, false},
        {"snapped", std::string("\0\1", 2) + be32(1) + be32(6) + be32(5) + be32(0), 1, {{8, 4}}, false},
        {"version2", std::string("\0\2", 2) + be32(1) + be32(16) + be32(16) + be32(0), 1, {{16, 16}}, false},
        {"short", std::string("\0\1", 2) + be32(3) + be32(8) + be32(8), 1, {{8, 8}}, true},
    };
    for (const Case& c : cases) {
        ToolRun r = run("dump " + q(write(c.name, c.bytes)));
        // An assertion, not an expectation: the parser throws on text that is not JSON, which
        // would hide the tool's own message.
        ASSERT_EQ(r.status, 0) << c.name << r.err;
        Json j = Json::parse(r.out);
        EXPECT_EQ(j["version"], c.version) << c.name;
        EXPECT_EQ(j["md5"].get<std::string>().size(), 32u);
        // The loop below indexes by the expected list, so the sizes must agree before it starts.
        ASSERT_EQ(j["cogs"].size(), c.cogs.size()) << c.name;
        for (size_t i = 0; i < c.cogs.size(); ++i) {
            EXPECT_EQ(j["cogs"][i]["x"], c.cogs[i].first) << c.name;
            EXPECT_EQ(j["cogs"][i]["y"], c.cogs[i].second) << c.name;
        }
        // The key may be absent for a file that reads to its end, and a missing key counts as
        // false.
        EXPECT_EQ(j.value("truncated", false), c.truncated) << c.name;
    }
}

TEST_F(Tool, BadInputIsAClearErrorWithStatusOne) {
    // The first number takes bytes 0 to 3, so record 0 starts at byte 4, the offset the message
    // must name. The 50 at the end is followed by just five bytes.
    std::string damaged = write("damaged.pack", be32(2) + be32(1) + be32(0) + be32(50) + "short");
    std::string badSource = write("bad.level", "best: 1\nflags: sideways\n");
    std::string noBest = write("nobest.level", "flags: none\n" + kBoard);
    struct Case {
        std::string args, words;
    };
    // Where FILE is a bare x, no such file is written, so the expected words also show that the
    // options are checked before the file is opened. The limits are tried just outside their
    // range: 0 and 65 for threads that may be 1 to 64.
    std::vector<Case> cases{
        {"dump " + q(path("missing")), "cannot read"},
        {"dump " + q(m_dir.string()), "folder"},
        {"dump --pack " + q(damaged), "level record 0 at byte offset 4"},
        {"solve --pack " + q(damaged), "damaged level pack"},
        {"verify --pack " + q(damaged), "damaged level pack"},
        {"sheet --pack " + q(damaged) + " -o " + q(path("x.png")), "damaged level pack"},
        {"build " + q(badSource) + " -o " + q(path("p.pack")), "bad.level:2: unknown flag"},
        {"build " + q(noBest) + " -o " + q(path("p.pack")), "no \"best:\""},
        {"build " + q(badSource), "-o PACK"},
        {"solve", "one FILE"},
        {"solve " + q(badSource), "bad.level:2"},
        {"solve x --level 1", "--level goes with --pack"},
        {"solve --pack x --level two", "whole number"},
        {"solve --pack x --time soon", "seconds"},
        // A deadline this far off once wrapped round and ended the search at once.
        {"solve --pack x --time 1e10", "seconds from 0 to 1000000"},
        {"solve --pack x --time inf", "seconds from 0 to 1000000"},
        {"verify --pack x --time nan", "seconds from 0 to 1000000"},
        {"solve --pack x --threads 0", "--threads wants 1 to 64, not 0"},
        {"verify --pack x --threads 65", "--threads wants 1 to 64, not 65"},
        {"solve --pack x --threads many", "whole number"},
        {"import", "one FILE"},
    };
    for (const Case& c : cases) {
        ToolRun r = run(c.args);
        EXPECT_EQ(r.status, 1) << c.args;
        EXPECT_NE(r.err.find(c.words), std::string::npos) << c.args << ": " << r.err;
    }
    // Two of the cases above name this file as their output, and a build that fails on its source
    // must not leave a pack there.
    EXPECT_FALSE(fs::exists(path("p.pack")));
}

// One rule for every command: a name that does not say .level is read by its bytes, and a text
// file is a source whatever it is called, so no command takes a source for level data.
TEST_F(Tool, SourcesAreKnownByContentWhateverTheirName) {
    // The same source under four names must solve, dump and build alike. Each pass builds to the
    // same p.pack, so from the second pass on this also shows that build replaces an existing
    // output that is not an input.
    for (const char* name : {"a.txt", "a", "a.lvl", "a.level"}) {
        std::string file = write(name, kLevel);
        ToolRun solved = run("solve " + q(file));
        EXPECT_EQ(solved.status, 0) << name << solved.err;
        // The colon and space in front matter: without them "13 clicks" would match as well.
        EXPECT_NE(solved.out.find(": 3 clicks, proven minimum"), std::string::npos) << name << solved.out;
        ToolRun dumped = run("dump " + q(file));
        ASSERT_EQ(dumped.status, 0) << name << dumped.err;
        Json j = Json::parse(dumped.out);
        EXPECT_EQ(j["best"], 3) << name;
        EXPECT_EQ(j["cogs"].size(), 1u) << name;
        EXPECT_EQ(run("build " + q(file) + " -o " + q(path("p.pack"))).status, 0) << name;
    }
    // Level data under any name but .level is still level data.
    const std::string data = writeLevelData(std::vector<LevelCog>{{48, 48}}, std::vector<LevelHeart>{{44, 44, 1}});
    ToolRun solved = run("solve " + q(write("saved.txt", data)));
    EXPECT_EQ(solved.status, 0) << solved.err;
    EXPECT_NE(solved.out.find(": 3 clicks, proven minimum"), std::string::npos) << solved.out;

    struct Case {
        std::string args, words;
    };
    // The files are written while this list is built, so they are in place before the first run.
    // Names that end in .level are held to be sources, so level data called data.level is refused
    // for its zero byte, while build refuses data.dat for being level data.
    std::vector<Case> cases{
        // A broken source is a source error, not garbage read as level data.
        {"solve " + q(write("typo.txt", "best: 3\nflags: none\ncog 48\n")), "typo.txt:3: expected \"cog X Y\""},
        {"dump " + q(write("typo2.txt", "best: 3\ncog 48\n")), "typo2.txt:2:"},
        {"solve " + q(write("data.level", data)), "zero byte"},
        {"build " + q(write("data.dat", data)) + " -o " + q(path("q.pack")), "is level data"},
    };
    for (const Case& c : cases) {
        ToolRun r = run(c.args);
        EXPECT_EQ(r.status, 1) << c.args;
        EXPECT_NE(r.err.find(c.words), std::string::npos) << c.args << ": " << r.err;
        // A misread file could yield some small level and a confident answer, so the output must
        // not claim a proof either.
        EXPECT_EQ(r.out.find("proven"), std::string::npos) << c.args << ": " << r.out;
    }
    EXPECT_FALSE(fs::exists(path("q.pack")));
}

TEST_F(Tool, SolveRefusesDamagedLevelData) {
    // The layout gives the offsets below: 2 bytes of version, 4 for the cog count, 2 * 8 for the
    // cogs, which makes 22, then 4 for the heart count and 12 for each heart, from byte 26 on.
    const std::string whole =
        writeLevelData(std::vector<LevelCog>{{48, 48}, {16, 16}}, std::vector<LevelHeart>{{44, 44, 1}, {12, 12, 2}});
    struct Case {
        std::string name, bytes, words;
    };
    // The offset reported is where the first number that does not fit begins. Cut to 30 bytes,
    // heart 0 has its x at 26 and lacks its y at 30. Cut to 24, the heart count at 22 is only half
    // there. A file holding the single byte 1 is read as a source, so its message has the line
    // form, "one.lvl:1:".
    std::vector<Case> cases{
        {"empty.lvl", "", "empty.lvl:1: the file is empty"},
        {"zero.lvl", std::string(1, '\0'), "zero.lvl is cut short at byte 0"},
        {"one.lvl", "\x01", "one.lvl:1:"},
        {"short.lvl", whole.substr(0, 30), "short.lvl is cut short at byte 30"},
        {"no-hearts.lvl", whole.substr(0, 24), "no-hearts.lvl is cut short at byte 22"},
    };
    for (const Case& c : cases) {
        ToolRun r = run("solve " + q(write(c.name, c.bytes)));
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_NE(r.err.find(c.words), std::string::npos) << c.name << ": " << r.err;
        EXPECT_EQ(r.out.find("proven"), std::string::npos) << c.name << ": " << r.out;
    }
    // dump still shows how far such a file reads.
    ToolRun dumped = run("dump " + q(path("short.lvl")));
    ASSERT_EQ(dumped.status, 0) << dumped.err;
    EXPECT_EQ(Json::parse(dumped.out)["truncated"], true);

    // The same in a pack: that level is an error, the others are still solved.
    Pack p;
    // The two cogs each turn a heart of their own, one from 1 in three clicks and one from 2 in
    // two clicks, hence the 5 that solve must print for level 0.
    addLevel(p, whole, 0, 5);
    addLevel(p, whole.substr(0, 30), 0, 3);
    write("p.pack", writePack(p));
    ToolRun r = run("solve --pack " + q(path("p.pack")));
    // One bad level is enough for status 1, although the other was solved and printed.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("level 0: 5 clicks, proven minimum"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("level 1:"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("level 1: its level data is cut short at byte 30"), std::string::npos) << r.err;
}

// Tries outputs that name an input in other spellings, through a hard link, or as both outputs of
// one build. After each refusal the inputs and the existing pack must hold their old bytes, so the
// check has to come before anything is written.
TEST_F(Tool, OutputsNeverOverwriteTheInputs) {
    const std::string a = write("a.level", kLevel), b = write("b.level", kLevel);
    // A second name for the same file. No cleaning up of paths can show that the two are one, so
    // the tool has to compare the files themselves.
    fs::create_hard_link(a, path("hard.level"));
    ASSERT_EQ(run("build " + q(a) + " -o " + q(path("p.pack"))).status, 0);
    const std::string pack = read(path("p.pack"));
    struct Case {
        std::string args, words;
    };
    // new.pack never exists here, so the case that names it twice shows that two outputs are
    // compared even when there is no file yet to look at. The cases with a good -o and a bad
    // --story show that the pack is held back too.
    std::vector<Case> cases{
        {"build " + q(a) + " -o " + q(a), "-o " + a + " names an input"},
        {"build " + q(b) + " " + q(a) + " -o " + q(m_dir.string() + "/./a.level"), "names an input"},
        {"build " + q(b) + " " + q(path("hard.level")) + " -o " + q(a), "names an input"},
        {"build " + q(b) + " -o " + q(path("hard.level")) + " --story " + q(b), "names an input"},
        {"build " + q(a) + " " + q(b) + " -o " + q(path("new.pack")) + " --story " + q(path("hard.level")),
         "names an input"},
        {"build " + q(a) + " " + q(b) + " -o " + q(path("new.pack")) + " --story " + q(b),
         "--story " + b + " names an input"},
        {"build " + q(a) + " -o " + q(path("new.pack")) + " --story " + q(path("new.pack")), "name the same file"},
        {"build " + q(a) + " -o " + q(path("p.pack")) + " --story " + q(m_dir.string() + "/x/../p.pack"),
         "name the same file"},
        {"import " + q(a) + " -o " + q(a), "names an input"},
        {"sheet --pack " + q(path("p.pack")) + " -o " + q(path("p.pack")), "names an input"},
    };
    // The path x/../p.pack resolves only if x is there. The cases above are mere strings, so
    // making it now, before the first run, is early enough.
    fs::create_directories(path("x"));
    for (const Case& c : cases) {
        ToolRun r = run(c.args);
        EXPECT_EQ(r.status, 1) << c.args;
        EXPECT_NE(r.err.find(c.words), std::string::npos) << c.args << ": " << r.err;
        EXPECT_EQ(read(a), kLevel) << c.args;
        EXPECT_EQ(read(b), kLevel) << c.args;
        EXPECT_EQ(read(path("p.pack")), pack) << c.args;
        // A leftover from one case would spoil the next ones, so this is checked after each run
        // and not once at the end.
        EXPECT_FALSE(fs::exists(path("new.pack"))) << c.args;
    }
}

// A build with --story has two outputs, and they stand or fall together. The story goes to a
// folder that does not exist, once with a new pack name and once over an existing pack: the first
// must not appear and the second must keep its bytes.
TEST_F(Tool, AFailedStoryWriteReplacesNoPack) {
    const std::string a = write("a.level", kLevel);
    write("old.pack", "the old pack");
    for (const char* target : {"new.pack", "old.pack"}) {
        ToolRun r = run("build " + q(a) + " --story " + q(path("missing/s.txt")) + " -o " + q(path(target)));
        EXPECT_EQ(r.status, 1) << target;
        EXPECT_NE(r.err.find("cannot write " + path("missing/s.txt") + ": No such file or directory"),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find(path(target) + " was not written either"), std::string::npos) << r.err;
    }
    EXPECT_FALSE(fs::exists(path("new.pack")));
    EXPECT_EQ(read(path("old.pack")), "the old pack");
    // Also looks for temporary files, which a write that is given up halfway could leave beside
    // the target.
    for (auto& e : fs::directory_iterator(m_dir))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

// A search limit is not a failed level: verify says "not proven" and exits 2, unless a level
// truly failed. --depth stands in for --time, so the outcome does not hang on the machine's speed.
TEST_F(Tool, VerifyTellsALimitFromAFailure) {
    // The board comes before "best:" here, the other way round from kLevel: a source may give its
    // parts in either order.
    const std::string threeClicks = kBoard + "best: 3\ncog 48 48\nheart 44 44 1\n";
    const std::string oneClick = kBoard + "best: 1\ncog 48 48\nheart 44 44 3\n";
    const std::string random = kBoard + "best: 1\ncog 48 48\nheart 44 44 ?\n";
    struct Case {
        std::string name;
        std::vector<std::string> levels;
        int status;
        std::vector<std::string> lines;
    };
    // With --depth 2 the one-click level is settled, while the three-click one has no solution
    // within two clicks, so it is reported as "at least 3". A level with a random orientation
    // fails whatever the limit, and in the last case that failure's 1 wins over the limit's 2.
    std::vector<Case> cases{
        {"all proven", {oneClick, oneClick}, 0, {"level 0: ok, 1 click", "level 1: ok, 1 click"}},
        {"a limit", {oneClick, threeClicks}, 2, {"level 0: ok, 1 click", "level 1: not proven: at least 3 clicks"}},
        {"a limit and a failure", {threeClicks, random}, 1, {"level 0: not proven", "level 1: FAILED: "}},
    };
    for (const Case& c : cases) {
        std::string args;
        // The order of the files on the command line gives the level numbers in the pack. The
        // names l0.level and l1.level are reused and overwritten by each case.
        for (size_t i = 0; i < c.levels.size(); ++i)
            args += q(write("l" + std::to_string(i) + ".level", c.levels[i])) + " ";
        // Build takes a level whose count cannot be right, such as the random one. Judging the
        // counts is left to verify.
        ASSERT_EQ(run("build " + args + "-o " + q(path("v.pack"))).status, 0) << c.name;
        ToolRun r = run("verify --pack " + q(path("v.pack")) + " --depth 2");
        EXPECT_EQ(r.status, c.status) << c.name << r.out << r.err;
        for (const std::string& line : c.lines) EXPECT_NE(r.out.find(line), std::string::npos) << c.name << r.out;
        if (c.status == 2) {
            EXPECT_EQ(r.out.find("FAILED"), std::string::npos) << c.name << r.out;
        }
    }
}

// A board of 41 overlapping cogs whose minimum no search finds in any time a test could wait.
std::string deepLevel() {
    // Rows where y / 8 is even start at x = 16 and hold five cogs, the others start at 24 and hold
    // four. Five rows of five and four rows of four make the 41.
    std::vector<LevelCog> cogs;
    for (int y = 16; y <= 80; y += 8)
        for (int x = (y / 8) % 2 == 0 ? 16 : 24; x <= 80; x += 16) cogs.push_back({x, y});
    std::vector<LevelHeart> hearts;
    // A fixed seed and arithmetic on 32 unsigned bits give the same 144 hearts on each platform,
    // which the library's own distributions do not promise.
    uint32_t seed = 12345;
    for (int j = 0; j < 12; ++j)
        for (int i = 0; i < 12; ++i) {
            seed = (seed * 1103515245u + 12345u) & 0x7fffffffu;
            // The low bits of such a generator repeat after a few steps, so the orientation is
            // taken from bit 16 upwards.
            hearts.push_back({8 * i + 4, 8 * j + 4, static_cast<int32_t>((seed >> 16) % 4)});
        }
    return writeLevelData(cogs, hearts);
}

// Each level's line is out before the next level is searched: piped, the first line arrives
// on its own while the deep second level is still being searched. (The old block-buffered
// output came in one piece when the search gave up at --time, so this only waits on a failure.)
TEST_F(Tool, VerifyWritesEachLineAsItGoes) {
    // Uses fork and a pipe instead of run(), since run() returns only when the tool has ended and
    // could not show when a line arrived.
    Pack p;
    addLevel(p, writeLevelData(std::vector<LevelCog>{{48, 48}}, std::vector<LevelHeart>{{44, 44, 3}}), 0, 1);
    addLevel(p, deepLevel(), 0, 1);
    const std::string pack = write("deep.pack", writePack(p));
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child puts the pipe in place of its standard output and becomes the tool. If that fails
    // it must leave by _exit: a plain return would go on running the tests in a second process,
    // and exit would flush buffers copied from the parent. The parent then finds the pipe closed
    // with nothing in it.
    if (pid == 0) {
        ::dup2(fds[1], 1);
        ::close(fds[0]);
        ::close(fds[1]);
        ::freopen("/dev/null", "w", stderr);
        ::execl(VESSAMIRE_LEVELS_TOOL, VESSAMIRE_LEVELS_TOOL, "verify", "--pack", pack.c_str(), "--time", "20",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string first;
    char buf[4096];
    ssize_t n;
    // A single read returns as soon as there are any bytes, so it takes what the tool wrote first
    // and does not wait for the rest. It is repeated only when a signal interrupts it. The parent
    // has closed its own write end by now, otherwise a child that died early would leave this
    // waiting for ever.
    while ((n = ::read(fds[0], buf, sizeof buf)) < 0 && errno == EINTR) {
    }
    if (n > 0) first.assign(buf, static_cast<size_t>(n));
    ::kill(pid, SIGKILL);
    // The child is killed in the middle of its search and then waited for, so it is gone before
    // TearDown deletes the folder.
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(fds[0]);
    // Equality, not a search: output held back to the end would arrive with the second level's
    // line attached.
    EXPECT_EQ(first, "level 0: ok, 1 click\n");
}

TEST_F(Tool, HelpAndSmallMessages) {
    ToolRun help = run("--help");
    EXPECT_NE(help.out.find("0 means no limit"), std::string::npos) << help.out;
    std::string a = write("a.level", kLevel);
    ASSERT_EQ(run("build " + q(a) + " -o " + q(path("p.pack"))).status, 0);
    struct Case {
        std::string args, words;
    };
    // The sheet has to be drawn before it can be written, so the first case checks that a failure
    // this late still names the path and the system's reason.
    std::vector<Case> cases{
        {"sheet --pack " + q(path("p.pack")) + " -o " + q(path("missing/s.png")),
         "cannot write " + path("missing/s.png") + ": No such file or directory"},
        {"sheet --pack " + q(path("p.pack")) + " -o " + q(path("s.png")) + " --columns 0", "--columns wants 1 or more"},
    };
    for (const Case& c : cases) {
        ToolRun r = run(c.args);
        EXPECT_EQ(r.status, 1) << c.args;
        EXPECT_NE(r.err.find(c.words), std::string::npos) << c.args << ": " << r.err;
    }
    EXPECT_FALSE(fs::exists(path("s.png")));
}

// An editor file may hold orientations a source cannot write: they become the ones the game
// plays, with a note, so the source can be built.
TEST_F(Tool, ImportWritesOddOrientationsAsTheGamePlaysThem) {
    // Orientations are taken modulo 4: 7 becomes 3 and 1000000 becomes 0. A negative one means
    // random, written "?" and read back as -1. The 2 is there to show that a valid one is left
    // alone.
    std::vector<LevelHeart> hearts{{44, 44, 7}, {52, 44, -5}, {44, 52, 1000000}, {52, 52, 2}};
    std::string file = write("odd.lvl", writeLevelData(std::vector<LevelCog>{{48, 48}}, hearts));
    ToolRun r = run("import " + q(file) + " --exact -o " + q(path("odd.level")));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("(44, 44) has orientation 7, written as 3"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("(52, 44) has orientation -5, written as ? (random)"), std::string::npos) << r.err;
    // Even with --exact the bytes differ from the file's once an orientation is rewritten, so the
    // changed hash has to be announced.
    EXPECT_NE(r.err.find("hash will change"), std::string::npos) << r.err;
    LevelSource s = parseLevelSource(read(path("odd.level")), "odd");
    EXPECT_EQ(s.hearts, (std::vector<LevelHeart>{{44, 44, 3}, {52, 44, -1}, {44, 52, 0}, {52, 52, 2}}));
}

TEST_F(Tool, BuildDumpAndSolveAPack) {
    std::string a = write("a.level", kLevel);
    std::string b =
        write("b.level", "best: unsolvable\nflags: endGameHack\nstory: The end. / Or not.\n" + kBoard + "heart 4 4 1\n");
    std::string pack = path("p.pack");
    ToolRun built = run("build " + q(a) + " " + q(b) + " -o " + q(pack) + " --story " + q(path("story.txt")));
    ASSERT_EQ(built.status, 0) << built.err;
    // One line for each level, in pack order. The first level has no story and leaves an empty
    // line, so line numbers still match level numbers.
    EXPECT_EQ(read(path("story.txt")), "\nThe end. / Or not.\n");

    Pack p = readPack(read(pack));
    ASSERT_EQ(p.levels.size(), 2u);
    // An unsolvable level is stored with the count 0.
    EXPECT_EQ(p.minClicksArray, (std::vector<int32_t>{3, 0}));
    EXPECT_EQ(p.special, (std::vector<int32_t>{0, kEndGameHack}));

    ToolRun dump = run("dump --pack " + q(pack));
    ASSERT_EQ(dump.status, 0);
    Json j = Json::parse(dump.out);
    ASSERT_EQ(j["levels"].size(), 2u);
    EXPECT_EQ(j["levels"][1]["flagNames"], Json::array({"endGameHack"}));
    EXPECT_EQ(j["levels"][0]["md5"], p.md5[0]);

    ToolRun solved = run("solve --pack " + q(pack) + " --level 0");
    EXPECT_EQ(solved.status, 0) << solved.err;
    EXPECT_NE(solved.out.find("level 0: 3 clicks, proven minimum"), std::string::npos) << solved.out;
    EXPECT_NE(solved.out.find("(48, 48) (48, 48) (48, 48)"), std::string::npos) << solved.out;
    // Levels count from 0, so in a pack of two, 2 is the first number past the end.
    EXPECT_EQ(run("solve --pack " + q(pack) + " --level 2").status, 1);

    // Finding that a level has no solution is an answer and not an error, so the status is 0.
    // Reaching the depth limit, further down, leaves the question open and gives 2.
    ToolRun end = run("solve --pack " + q(pack) + " --level 1");
    EXPECT_EQ(end.status, 0);
    EXPECT_NE(end.out.find("unsolvable"), std::string::npos);

    ToolRun limited = run("solve " + q(a) + " --depth 2");
    EXPECT_EQ(limited.status, 2);
    EXPECT_NE(limited.out.find("at least 3 clicks"), std::string::npos) << limited.out;

    // Passes with the second level in the pack: an end game marked unsolvable is right when no
    // solution exists.
    EXPECT_EQ(run("verify --pack " + q(pack)).status, 0);
}

// The count and the solution printed are the same on one thread and on several.
TEST_F(Tool, SolveAndVerifyOnAnyNumberOfThreads) {
    ToolRun alone = run("solve " + q(VESSAMIRE_THREE_REGIONS) + " --threads 1");
    ASSERT_EQ(alone.status, 0) << alone.err;
    EXPECT_NE(alone.out.find("29 clicks, proven minimum"), std::string::npos) << alone.out;
    // Cuts the text off where the search statistics begin, as the work done may differ with the
    // number of threads. If the words are not found the whole text is kept, and the comparison is
    // then stricter, not looser.
    auto solution = [](const std::string& out) { return out.substr(0, out.find("  boards expanded")); };
    for (const char* threads : {"3", "8"}) {
        ToolRun shared = run("solve " + q(VESSAMIRE_THREE_REGIONS) + " --threads " + threads);
        EXPECT_EQ(shared.status, 0) << shared.err;
        EXPECT_EQ(solution(shared.out), solution(alone.out)) << threads;
    }
    std::string a = write("a.level", kLevel);
    std::string pack = path("p.pack");
    ASSERT_EQ(run("build " + q(a) + " -o " + q(pack)).status, 0);
    ToolRun verified = run("verify --pack " + q(pack) + " --threads 4");
    EXPECT_EQ(verified.status, 0) << verified.err;
    EXPECT_NE(verified.out.find("level 0: ok, 3 clicks"), std::string::npos) << verified.out;
}

TEST_F(Tool, VerifyCatchesWrongCounts) {
    struct Case {
        std::string name, source, words;
    };
    // Each case breaks one claim of its source. "too high" and "too low" surround the true minimum
    // of 3. "solvable end" says unsolvable, yet a heart at 3 needs one click. In "unsolvable" the
    // heart at (4, 92) is out of reach of the one cog at (48, 48).
    std::vector<Case> cases{
        {"too high", "best: 4\ncog 48 48\nheart 44 44 1\n", "best-possible count 4, but the minimum is 3"},
        {"too low", "best: 1\ncog 48 48\nheart 44 44 1\n", "the minimum is 3"},
        {"solvable end", "best: unsolvable\nflags: endGameHack\ncog 48 48\nheart 44 44 3\n", "end game can be solved"},
        {"unsolvable", "best: 2\ncog 48 48\nheart 4 92 1\n", "unsolvable"},
        {"random", "best: 2\ncog 48 48\nheart 44 44 ?\n", "random orientation"},
        {"undo beats clicks", "best: 1\nflags: mirrorX\ncog 32 40\ncog 64 40\nheart 44 24 1\n", "undo could beat"},
    };
    for (const Case& c : cases) {
        std::string src = write("l.level", kBoard + c.source);
        ASSERT_EQ(run("build " + q(src) + " -o " + q(path("v.pack"))).status, 0) << c.name;
        ToolRun r = run("verify --pack " + q(path("v.pack")));
        EXPECT_EQ(r.status, 1) << c.name;
        // A failed level is a result of verify, so it is looked for on standard output and not
        // among the errors.
        EXPECT_NE(r.out.find("FAILED: "), std::string::npos) << c.name << r.out;
        EXPECT_NE(r.out.find(c.words), std::string::npos) << c.name << ": " << r.out;
    }
}

TEST_F(Tool, ImportKeepsTheLevel) {
    // Awkward on purpose: cogs out of order, one at x = 200, the same heart twice and one at a
    // negative x. Sorting, clipping or dropping doubles would change the bytes or the sizes
    // compared below.
    std::vector<LevelCog> cogs{{64, 40}, {48, 40}, {200, 8}};
    std::vector<LevelHeart> hearts{{52, 36, 1}, {44, 44, 3}, {44, 44, 3}, {-4, 4, 0}};
    std::string data = writeLevelData(cogs, hearts);
    std::string file = write("saved.dat", data);

    ToolRun exact = run("import " + q(file) + " --exact");
    ASSERT_EQ(exact.status, 0) << exact.err;
    LevelSource s = parseLevelSource(exact.out, "import");
    // The strict test of --exact: writing the parsed source again must give the file byte for
    // byte.
    EXPECT_EQ(writeLevelData(s.cogs, s.hearts), data);
    ASSERT_TRUE(s.best.has_value()) << exact.out;
    EXPECT_EQ(exact.err.find("hash will change"), std::string::npos);

    // Without --exact the import may rearrange the level, which changes its hash and must be
    // announced. The numbers of cogs and hearts and the best count must survive.
    ToolRun tidy = run("import " + q(file) + " -o " + q(path("tidy.level")));
    ASSERT_EQ(tidy.status, 0);
    EXPECT_NE(tidy.err.find("hash will change"), std::string::npos);
    LevelSource t = parseLevelSource(read(path("tidy.level")), "tidy");
    EXPECT_EQ(t.cogs.size(), cogs.size());
    EXPECT_EQ(t.hearts.size(), hearts.size());
    EXPECT_EQ(t.best, s.best);
}

TEST_F(Tool, FailedWritesLeaveNothingBehind) {
    std::string a = write("a.level", kLevel);
    // The target is a folder with something in it: the final rename cannot replace it.
    fs::create_directories(path("out.pack/inside"));
    ToolRun r = run("build " + q(a) + " -o " + q(path("out.pack")));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot write " + path("out.pack")), std::string::npos) << r.err;
    // The rename is the last step, so by then a complete temporary file exists and has to be
    // removed when the rename fails.
    for (auto& e : fs::directory_iterator(m_dir))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
    EXPECT_TRUE(fs::exists(path("out.pack/inside")));
    // Something planted at the old fixed temporary name is not written through.
    write("victim", "keep");
    // If the tool opened a temporary file by this predictable name, it would follow the link and
    // overwrite victim.
    fs::create_symlink(path("victim"), path("p.pack.tmp"));
    ASSERT_EQ(run("build " + q(a) + " -o " + q(path("p.pack"))).status, 0);
    EXPECT_EQ(read(path("victim")), "keep");
}

// The source records the file's name in a comment. A real newline there would end the comment and
// leave "lines.dat" as a line of its own for the parser, so the name has to be written with a
// backslash and an n.
TEST_F(Tool, ImportOfAFileWithANewlineInItsNameReadsBack) {
    std::string data = writeLevelData(std::vector<LevelCog>{{48, 48}}, std::vector<LevelHeart>{{44, 44, 1}});
    std::string file = write("two\nlines.dat", data);
    ToolRun r = run("import " + q(file) + " -o " + q(path("back.level")));
    ASSERT_EQ(r.status, 0) << r.err;
    std::string text = read(path("back.level"));
    EXPECT_NE(text.find("imported from two\\nlines.dat"), std::string::npos) << text;
    LevelSource back = parseLevelSource(text, "back");
    EXPECT_EQ(writeLevelData(back.cogs, back.hearts), data);
    ASSERT_EQ(run("build " + q(path("back.level")) + " -o " + q(path("p.pack"))).status, 0);
}

TEST_F(Tool, SheetOfAHugePackIsRefusedBeforeAllocating) {
    Pack big;
    const std::string level = writeLevelData(std::vector<LevelCog>{{48, 48}}, std::vector<LevelHeart>{{44, 44, 1}});
    // In 6 columns this makes 8334 rows, under two pixels each within 16384. The other case asks
    // for far more columns than there are levels, which makes the width the problem.
    for (int i = 0; i < 50000; ++i) addLevel(big, level, 0, 1);
    write("big.pack", writePack(big));
    for (const char* columns : {"6", "1000000"}) {
        ToolRun r = run("sheet --pack " + q(path("big.pack")) + " -o " + q(path("s.png")) + " --columns " + columns);
        EXPECT_EQ(r.status, 1) << columns;
        EXPECT_NE(r.err.find("at most 16384 a side"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(path("s.png")));
    }
}

TEST_F(Tool, SheetIsAPng) {
    std::string a = write("a.level", kLevel);
    ASSERT_EQ(run("build " + q(a) + " " + q(a) + " " + q(a) + " -o " + q(path("p.pack"))).status, 0);
    ASSERT_EQ(run("sheet --pack " + q(path("p.pack")) + " -o " + q(path("s.png")) + " --columns 2").status, 0);
    ASSERT_EQ(run("sheet --pack " + q(path("p.pack")) + " -o " + q(path("one.png")) + " --columns 1").status, 0);
    std::string two = read(path("s.png")), one = read(path("one.png"));
    // Width and height are read from bytes 16 to 23, so the files must be longer than that. A PNG
    // starts with 8 bytes of signature, then 4 of length and 4 of chunk type, and then these two
    // numbers.
    ASSERT_GT(two.size(), 24u);
    ASSERT_GT(one.size(), 24u);
    // Byte 0 of the signature is not a letter, so the name starts at byte 1.
    EXPECT_EQ(two.substr(1, 3), "PNG");
    // Reads four bytes, highest first. The step through uint8_t matters where char is signed: a
    // byte of 0x80 or more would otherwise spread ones over the higher bits.
    auto be = [](const std::string& png, size_t at) {
        return (uint32_t(uint8_t(png[at])) << 24) | (uint32_t(uint8_t(png[at + 1])) << 16) |
               (uint32_t(uint8_t(png[at + 2])) << 8) | uint32_t(uint8_t(png[at + 3]));
    };
    // Three boards: two columns of two rows, or one column of three.
    EXPECT_EQ(be(two, 16), 2 * be(one, 16));
    // The heights are as 2 to 3, compared crosswise to stay in whole numbers. This and the width
    // check hold only if the sheet adds no fixed border around the boards.
    EXPECT_EQ(3 * be(two, 20), 2 * be(one, 20));
}

TEST_F(Tool, GenerateWritesAProvenSourceTheSameEachTime) {
    // The range 6-8 leaves the generator some room, but the seed fixes the result, so the exact
    // count of 7 and the hash can be checked.
    ToolRun r = run("generate --seed 1 --cogs 4 --hearts 8 --clicks 6-8");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("# generated: --seed 1 --cogs 4 --hearts 8 --clicks 6-8\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nbest: 7\n"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("proven best: 7 clicks ("), std::string::npos) << r.err;
    // The same hash as the generator's table: the source builds the generator's bytes.
    EXPECT_NE(r.err.find("level hash d1df2047f335c4edaa9ef0533970d666"), std::string::npos) << r.err;
    LevelSource src = parseLevelSource(r.out, "generated");
    EXPECT_EQ(src.cogs.size(), 4u);
    EXPECT_EQ(src.hearts.size(), 8u);

    // -o: the source in the file, the count on stdout; the source solves to its count.
    ToolRun o = run("generate --seed 1 --cogs 4 --hearts 8 --clicks 6-8 -o " + q(path("g.level")));
    ASSERT_EQ(o.status, 0) << o.err;
    // Both the terminal and the -o form must give the same bytes, including the line that records
    // the options.
    EXPECT_EQ(read(path("g.level")), r.out);
    EXPECT_NE(o.out.find("proven best: 7 clicks"), std::string::npos);
    ToolRun solved = run("solve " + q(path("g.level")));
    EXPECT_NE(solved.out.find(": 7 clicks, proven minimum"), std::string::npos) << solved.out;

    // Its code line decodes to the same level.
    const size_t at = r.out.find("# code: ");
    ASSERT_NE(at, std::string::npos);
    // The mark "# code: " is 8 characters long, and the code runs from there to the end of its
    // line. It goes into the next command without quotes, so it has to be a single plain shell
    // word.
    const std::string code = r.out.substr(at + 8, r.out.find('\n', at) - at - 8);
    ToolRun back = run("code --decode " + code + " -o " + q(path("g.data")));
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(read(path("g.data")), writeLevelData(src.cogs, src.hearts));

    // The day's level: the knobs come from the date.
    ToolRun daily = run("generate --daily 2027-01-10");
    ASSERT_EQ(daily.status, 0) << daily.err;
    // The date's digits make the seed: 2027-01-10 gives 20270110, so the same day gives the same
    // level.
    EXPECT_NE(daily.out.find("# generated: the daily level of 2027-01-10: --seed 20270110 "), std::string::npos) << daily.out;
}

TEST_F(Tool, GenerateRefusesKnobsItCannotKeep) {
    struct Case {
        // Covers options that are missing, malformed, out of range, or valid one by one but
        // impossible together, as with 2 cogs, 3 hearts and 16 clicks. 2027-02-30 has the right
        // form but is no day of the calendar, so the form alone is not enough.
        std::string args, words;
    } cases[] = {
        {"generate", "--seed N"},
        {"generate --seed x", "--seed wants a whole number"},
        {"generate --seed -3", "--seed wants a whole number"},
        {"generate --seed 1 --cogs 9", "cogs must be 2 to 7, not 9"},
        {"generate --seed 1 --clicks 8-3", "the click range 8-3 is empty"},
        {"generate --seed 1 --clicks lots", "--clicks wants a range such as 6-8"},
        {"generate --seed 1 --cogs 2 --hearts 3 --clicks 16", "no level with 2 cogs, 3 hearts"},
        {"generate --daily 2027-02-30", "--daily wants a date"},
        {"generate --daily 2027-01-10 --seed 4", "--daily sets the knobs itself"},
        {"generate --seed 1 extra", "takes no FILE"},
    };
    for (const Case& c : cases) {
        ToolRun r = run(c.args);
        EXPECT_EQ(r.status, 1) << c.args;
        EXPECT_NE(r.err.find(c.words), std::string::npos) << c.args << ": " << r.err;
    }
}

TEST_F(Tool, CodeThereAndBackAndDamagedCodes) {
    const std::string src = write("one.level", kLevel);
    ToolRun c = run("code " + q(src));
    ASSERT_EQ(c.status, 0) << c.err;
    // Drops the newline that ends the output, which would otherwise split the commands built from
    // this code.
    const std::string code = c.out.substr(0, c.out.size() - 1);
    ASSERT_EQ(c.out.back(), '\n');
    // Level data gives the same code as the source it was built from.
    LevelSource s = parseLevelSource(kLevel, "one");
    const std::string data = writeLevelData(s.cogs, s.hearts);
    // Compares the whole output, newline included, so a code depends on the level and not on the
    // kind of file it came from.
    EXPECT_EQ(run("code " + q(write("one.data", data))).out, c.out);

    ToolRun back = run("code --decode " + code + " -o " + q(path("back.data")));
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(read(path("back.data")), data);
    EXPECT_NE(back.out.find("1 cog, 1 heart, level hash "), std::string::npos) << back.out;

    std::string typo = code;
    // Picks a character that surely differs from the one there: a 7 becomes 8 and anything else
    // becomes 7. Otherwise the code might stay valid and the case would prove nothing.
    typo[3] = typo[3] == '7' ? '8' : '7';
    struct Case {
        std::string args;
        int status;
        // A code that does not decode gives status 2, while a wrong command line or a file that
        // cannot be read gives 1, so a caller can tell a mistyped code from a mistake in the call.
        std::string words;
    } cases[] = {
        {"code --decode " + typo + " -o " + q(path("t.data")), 2, "mistyped"},
        {"code --decode " + code.substr(0, code.size() - 2) + " -o " + q(path("t.data")), 2, "level code"},
        {"code --decode 'AB#' -o " + q(path("t.data")), 2, "\"#\""},
        {"code --decode " + code, 1, "-o FILE"},
        {"code", 1, "one FILE"},
        {"code " + q(path("missing")), 1, "cannot read"},
    };
    for (const Case& k : cases) {
        ToolRun r = run(k.args);
        EXPECT_EQ(r.status, k.status) << k.args;
        EXPECT_NE(r.err.find(k.words), std::string::npos) << k.args << ": " << r.err;
    }
    // Three of the cases had this as their output: a damaged code must not leave a half-decoded
    // level behind.
    EXPECT_FALSE(fs::exists(path("t.data")));

    // Flags are no part of level data: said, not lost in silence.
    ToolRun flagged = run("code " + q(write("f.level", "best: 3\nflags: mirrorX\n" + kBoard + "cog 48 48\nheart 44 44 1\n")));
    // The code is still printed and the run counts as a success. What is lost is told on the error
    // stream, where it does not get into the code.
    EXPECT_EQ(flagged.status, 0);
    EXPECT_NE(flagged.err.find("not the flags (mirrorX)"), std::string::npos) << flagged.err;
}

}  // namespace
}  // namespace vessamire
