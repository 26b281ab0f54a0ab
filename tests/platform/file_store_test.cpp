/*
 * Drives FileStore, ensureDirectory and writeFileAtomically against a real temporary directory and
 * checks three things: what is on disk, what is in memory and what was logged. The usual path is
 * to plant a file, construct a store (which loads it), change `data`, call writeNow(), then
 * construct a second store on the same directory to see what was really saved. The load tests
 * separate three outcomes: a missing file gives an empty store, a damaged one is moved aside and
 * the store can still be flushed, and an unreadable one stays put and blocks flushing. Directory
 * listings are compared whole, so a leftover temporary file fails a test even where it isn't
 * named.
 */
#include "platform/file_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/store_text.h"
#include "support/temp_dir.h"

namespace vessamire {
namespace {

using testing::TempDir;
using testing::readFile;
using testing::writeFile;
namespace fs = std::filesystem;

// GoogleTest builds a new fixture object for each test, so the directory and the log lines are not
// shared between tests. Tests that loop over cases have to reset them by hand.
struct StoreFixture : ::testing::Test {
    TempDir dir;
    std::vector<std::string> logs;
    // The returned function holds `this`, so a store given it must not outlive the fixture. The
    // stores here are locals or temporaries of the test body, which end first.
    LogFunction logger() {
        return [this](const std::string& line) { logs.push_back(line); };
    }
    // Bare names at the top level only, folders included. Sorting is needed because
    // directory_iterator promises no order and the tests compare against literal lists.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // rfind with position 0 can match only at the start, so this is a prefix test. What follows
    // "damaged-" is not checked, which leaves the store free to choose the rest of the name.
    std::vector<std::string> damagedCopies(const std::string& name) const {
        std::vector<std::string> out;
        for (auto& n : entries())
            if (n.rfind(name + ".json.damaged-", 0) == 0) out.push_back(n);
        return out;
    }
};

TEST_F(StoreFixture, EveryJsonTypeSurvivesAFlushAndReload) {
    // "big" is 2^53 + 1, the first whole number a double cannot hold: passing through one would
    // turn ...993 into ...992.
    nlohmann::json value = {
        {"yes", true},
        {"no", false},
        {"zero", 0},
        {"count", 42},
        {"negative", -7},
        {"big", 9007199254740993LL},
        {"fraction", 0.1},
        {"tiny", 1e-300},
        {"text", "Ctrl+Z \"quoted\"\nline two \u2665"},
        {"empty text", ""},
        {"list", {1, "two", nullptr, {{"x", 3}}, nlohmann::json::array()}},
        {"map", {{"a", {{"b", {{"c", true}}}}}, {"empty", nlohmann::json::object()}}},
        {"nothing", nullptr},
    };
    {
        FileStore store(dir.path(), "vessamire", logger());
        EXPECT_TRUE(store.data.empty());
        store.data = value;
        ASSERT_TRUE(store.writeNow());
    }
    // A second object on the same directory, so what it holds has to come from the file and not
    // from the first store's memory.
    FileStore again(dir.path(), "vessamire", logger());
    EXPECT_EQ(again.data, value);
    // The comparison above would miss a loss of precision: nlohmann::json compares an integer with
    // a float by converting the integer to double, and ...993 then equals ...992. Reading the
    // value as long long shows the difference.
    EXPECT_EQ(again.data["big"].get<long long>(), 9007199254740993LL);
    EXPECT_TRUE(again.data["nothing"].is_null());
    EXPECT_TRUE(logs.empty());
    // Nothing but the store itself is left behind.
    EXPECT_EQ(entries(), std::vector<std::string>{"vessamire.json"});
}

TEST_F(StoreFixture, MissingFileIsAnEmptyStoreAndNothingIsWrittenUntilFlush) {
    FileStore store(dir.path(), "audio", logger());
    EXPECT_TRUE(store.data.is_object());
    EXPECT_TRUE(store.data.empty());
    store.data["mute"] = true;
    // Changing `data` touches memory only; the file appears with writeNow().
    EXPECT_TRUE(entries().empty());
    ASSERT_TRUE(store.writeNow());
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(nlohmann::json::parse(readFile(dir.file("audio.json"))), (nlohmann::json{{"mute", true}}));
    EXPECT_TRUE(logs.empty());
}

TEST_F(StoreFixture, WrittenCompactAndAnIndentedFileStillReads) {
    writeFile(dir.file("vessamire.json"), "{\n  \"levels\": {\n    \"abc\": 3\n  },\n  \"totalScore\": 5\n}\n");
    FileStore store(dir.path(), "vessamire", logger());
    EXPECT_EQ(store.data, (nlohmann::json{{"levels", {{"abc", 3}}}, {"totalScore", 5}}));
    store.data["list"] = {1, "two"};
    ASSERT_TRUE(store.writeNow());
    // The exact text fixes three things: no spaces, one closing newline, and keys in sorted order
    // ("list" lands between the two older keys although it was added last), since nlohmann::json
    // keeps objects in a sorted map by default.
    EXPECT_EQ(readFile(dir.file("vessamire.json")), "{\"levels\":{\"abc\":3},\"list\":[1,\"two\"],\"totalScore\":5}\n");
    EXPECT_TRUE(logs.empty());
}

TEST_F(StoreFixture, StoreLargerThanTheReaderTakesIsNotWrittenAndTheLastGoodFileStays) {
    FileStore store(dir.path(), "vessamire", logger());
    store.data["totalScore"] = 5;
    ASSERT_TRUE(store.writeNow());
    const std::string good = readFile(dir.file("vessamire.json"));
    // The text around the string is 28 bytes: with it, eight past the limit.
    store.data["stats"] = std::string(kMaxStoreTextBytes - 20, 'x');
    // The refusal has to come before the target is touched, because the good file must still be
    // there byte for byte.
    EXPECT_FALSE(store.writeNow());
    EXPECT_EQ(readFile(dir.file("vessamire.json")), good);
    ASSERT_EQ(logs.size(), 1u);
    // The size reported counts the closing newline: 10 bytes before the string, 17 after it and
    // the newline make 28, so (limit - 20) + 28 = limit + 8.
    EXPECT_EQ(logs[0], "store vessamire: cannot encode: " + std::to_string(kMaxStoreTextBytes + 8) +
                           " bytes, more than the " + std::to_string(kMaxStoreTextBytes) + " a store may be");
    EXPECT_EQ(entries(), std::vector<std::string>{"vessamire.json"});
    // Just within the limit it is written, and reads back.
    store.data["stats"] = std::string(kMaxStoreTextBytes - 28, 'x');
    ASSERT_TRUE(store.writeNow());
    // (limit - 28) + 28 is exactly the limit, so the bound is inclusive for the writer and, in the
    // next check, for the reader.
    EXPECT_EQ(fs::file_size(dir.file("vessamire.json")), kMaxStoreTextBytes);
    EXPECT_EQ(FileStore(dir.path(), "vessamire", logger()).data, store.data);
    // Still the one line from the refused flush: neither the successful flush nor the reload
    // logged anything.
    EXPECT_EQ(logs.size(), 1u);
}

TEST_F(StoreFixture, SecondFlushReplacesTheFirst) {
    FileStore store(dir.path(), "vessamire", logger());
    store.data["levels"] = {{"abc", 3}};
    ASSERT_TRUE(store.writeNow());
    store.data.erase("levels");
    store.data["totalScore"] = 5;
    ASSERT_TRUE(store.writeNow());
    // A flush replaces the file and does not merge into it, so the erased "levels" must not come
    // back.
    EXPECT_EQ(FileStore(dir.path(), "vessamire").data, (nlohmann::json{{"totalScore", 5}}));
}

TEST_F(StoreFixture, TextThatIsNotUtf8IsWrittenReplacedInsteadOfFailing) {
    FileStore store(dir.path(), "vessamire", logger());
    // The literal is split because a \x escape takes every hex digit that follows: "\xffb" would
    // be read as one oversized escape.
    store.data["name"] = std::string("a\xff" "b");
    ASSERT_TRUE(store.writeNow());
    FileStore again(dir.path(), "vessamire", logger());
    // EF BF BD is U+FFFD, the replacement character, so the one bad byte becomes three and its
    // neighbours are kept.
    EXPECT_EQ(again.data["name"], "a\xEF\xBF\xBD" "b");
}

// Damaged files: each is moved aside byte for byte, reported, and the store starts empty.
struct DamagedCase {
    const char* what;
    // A std::string and not a char pointer, so that a case can contain zero bytes.
    std::string bytes;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's label with it;
// otherwise it would fall back to dumping the object's raw bytes.
void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.what; }

class DamagedFile : public StoreFixture, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedFile, IsMovedAsideUntouchedAndTheStoreStartsEmpty) {
    const std::string original = GetParam().bytes;
    writeFile(dir.file("vessamire.json"), original);

    FileStore store(dir.path(), "vessamire", logger());
    EXPECT_TRUE(store.data.is_object());
    EXPECT_TRUE(store.data.empty());

    auto copies = damagedCopies("vessamire");
    ASSERT_EQ(copies.size(), 1u);
    // movedAside() gives the full path, not just the name, of the copy made by this load.
    EXPECT_EQ(dir.file(copies[0]), store.movedAside());
    EXPECT_EQ(readFile(dir.file(copies[0])), original);
    // The original name must be free again: the file is renamed away, not copied.
    EXPECT_FALSE(fs::exists(dir.file("vessamire.json")));
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(logs[0].find("vessamire"), std::string::npos) << logs[0];
    EXPECT_NE(logs[0].find(copies[0]), std::string::npos) << logs[0];

    // The next flush writes a fresh file and leaves the damaged copy alone.
    store.data["totalScore"] = 1;
    ASSERT_TRUE(store.writeNow());
    EXPECT_EQ(readFile(dir.file(copies[0])), original);
    EXPECT_EQ(FileStore(dir.path(), "vessamire").data["totalScore"], 1);
}

// Damage includes valid JSON whose top level is not an object: array, number, text and null are
// moved aside too. "trailing junk" begins with a complete object, so parsing must reach the end of
// the text. "binary" passes its length, 5, because its first byte is zero and would otherwise end
// the string at once.
INSTANTIATE_TEST_SUITE_P(
    Stores, DamagedFile,
    ::testing::Values(DamagedCase{"empty", ""}, DamagedCase{"words", "not json at all"},
                      DamagedCase{"cut short", "{\"levels\": {\"a\": 1"}, DamagedCase{"array", "[1, 2, 3]"},
                      DamagedCase{"number", "42"}, DamagedCase{"text", "\"vessamire\""},
                      DamagedCase{"null", "null"}, DamagedCase{"bad utf8", "{\"a\": \"\xff\xfe\"}"},
                      DamagedCase{"binary", std::string("\0\x01{\x02}", 5)},
                      DamagedCase{"trailing junk", "{\"a\": 1} {\"b\": 2}"},
                      DamagedCase{"nested too deep", "{\"a\":" + std::string(100000, '[') + std::string(100000, ']') + "}"}),
    [](const ::testing::TestParamInfo<DamagedCase>& info) {
        // GoogleTest allows only letters, digits and underscores in these names, so "cut short"
        // becomes "cut_short". Labels must stay distinct after that replacement. The cast matters
        // because isalnum is undefined for negative char values.
        std::string n = info.param.what;
        for (char& c : n)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return n;
    });

TEST_F(StoreFixture, SecondDamagedFileDoesNotReplaceTheFirstCopy) {
    writeFile(dir.file("vessamire.json"), "first damage");
    FileStore one(dir.path(), "vessamire", logger());
    writeFile(dir.file("vessamire.json"), "second damage");
    FileStore two(dir.path(), "vessamire", logger());

    auto copies = damagedCopies("vessamire");
    ASSERT_EQ(copies.size(), 2u);
    std::vector<std::string> contents{readFile(dir.file(copies[0])), readFile(dir.file(copies[1]))};
    // Which copy sorts first by name is not part of the contract, so the contents are sorted
    // before comparing.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"first damage", "second damage"}));
}

TEST_F(StoreFixture, FailedFlushLeavesTheOldFileAndNoTemporaryFile) {
    FileStore store(dir.path(), "audio", logger());
    store.data["mute"] = true;
    ASSERT_TRUE(store.writeNow());
    // A folder with something in it where the store goes: the rename cannot replace it.
    fs::remove(dir.file("audio.json"));
    // rename() cannot put a regular file over a directory, so the flush fails at its last step,
    // when the new text has already been prepared.
    fs::create_directories(dir.file("audio.json/inside"));
    store.data["mute"] = false;
    EXPECT_FALSE(store.writeNow());
    // A failed flush does not roll `data` back; the new value stays in memory and a later flush
    // can try again.
    EXPECT_EQ(store.data["mute"], false);
    ASSERT_FALSE(logs.empty());
    EXPECT_NE(logs.back().find("flush failed"), std::string::npos) << logs.back();
    EXPECT_EQ(entries(), std::vector<std::string>{"audio.json"});
    EXPECT_TRUE(fs::exists(dir.file("audio.json/inside")));
}

// What an earlier version, a crash or someone else left at the old fixed
// temporary name is never written through and never stops a save.
TEST_F(StoreFixture, TemporaryFileIsFreshEveryTime) {
    // A second directory, so the planted links lead out of the store's own and entries() does not
    // see their targets.
    TempDir outside;
    const std::string victim = outside.file("victim");
    struct Case {
        const char* what;
        std::function<void(const std::string& tmp)> plant;
    };
    const std::vector<Case> cases{
        {"link to a file elsewhere", [&](const std::string& tmp) { fs::create_symlink(victim, tmp); }},
        {"dangling link", [&](const std::string& tmp) { fs::create_symlink(outside.file("made"), tmp); }},
        {"stale folder", [&](const std::string& tmp) { fs::create_directories(tmp + "/inside"); }},
        {"stale file", [&](const std::string& tmp) { writeFile(tmp, "half a sav"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Empties the directory between cases, so that one case's planted file or saved store
        // cannot affect the next.
        fs::remove_all(dir.path());
        fs::create_directory(dir.path());
        writeFile(victim, "not the game's");
        c.plant(dir.file("vessamire.json.tmp"));
        FileStore store(dir.path(), "vessamire", logger());
        store.data["totalScore"] = 7;
        // Flushed twice, so the second save also runs with the first one's result in place.
        EXPECT_TRUE(store.writeNow());
        EXPECT_TRUE(store.writeNow());
        EXPECT_EQ(FileStore(dir.path(), "vessamire").data["totalScore"], 7);
        EXPECT_EQ(readFile(victim), "not the game's");
        // Opening the dangling link for writing would have created this file.
        EXPECT_FALSE(fs::exists(outside.file("made")));
        // The planted item itself also stays: the store neither uses nor removes that name, and
        // its own temporary file is gone.
        EXPECT_EQ(entries(), (std::vector<std::string>{"vessamire.json", "vessamire.json.tmp"}));
    }
}

TEST_F(StoreFixture, TemporaryFilesOfKilledRunsAreClearedAtLoad) {
    // No process has this id (beyond the kernel's limit); our own is alive.
    const std::string dead = "vessamire.json.tmp-99999999-3", live = "vessamire.json.tmp-" + std::to_string(::getpid()) + "-900";
    writeFile(dir.file(dead), "{\"cut");
    writeFile(dir.file(live), "{\"in progress");
    writeFile(dir.file("audio.json.tmp-99999999-1"), "x");  // another store's
    fs::create_directory(dir.file("vessamire.json.tmp-99999999-4"));  // not a file of ours
    // Loading does the clearing. The number after "tmp-" is the process id, which decides whether
    // the file is abandoned.
    FileStore store(dir.path(), "vessamire", logger());
    EXPECT_FALSE(fs::exists(dir.file(dead)));
    // Its process still runs and may be about to rename the file into place, so deleting it could
    // break a save in progress.
    EXPECT_TRUE(fs::exists(dir.file(live)));
    EXPECT_TRUE(fs::exists(dir.file("audio.json.tmp-99999999-1")));
    EXPECT_TRUE(fs::exists(dir.file("vessamire.json.tmp-99999999-4")));
}

// A store file the game cannot read is not its to move or replace: it stays
// exactly as it was, the game runs on memory, and a flush writes nothing.
TEST_F(StoreFixture, FileThatCannotBeReadIsLeftAloneAndNeverWritten) {
    struct Case {
        const char* what;
        std::function<void(const std::string& path)> make;
    };
    // Each of these would hurt a plain open-and-read: a FIFO with no writer blocks, /dev/zero
    // never ends, a folder yields no bytes, and the last is one byte over 64 MiB.
    const std::vector<Case> cases{
        {"FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
        {"link to an endless device", [](const std::string& p) { fs::create_symlink("/dev/zero", p); }},
        {"folder", [](const std::string& p) { fs::create_directory(p); }},
        {"larger than any store", [](const std::string& p) {
             writeFile(p, "{}");
             fs::resize_file(p, (64u << 20) + 1);  // sparse: nothing is really written
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir.path());
        fs::create_directory(dir.path());
        const std::string path = dir.file("vessamire.json");
        c.make(path);
        // symlink_status looks at the link itself, so replacing the link with a regular file would
        // show up as a changed type.
        const auto type = fs::symlink_status(path).type();
        // The count below must cover this case's load alone.
        logs.clear();
        FileStore store(dir.path(), "vessamire", logger());
        EXPECT_TRUE(store.data.empty());
        ASSERT_EQ(logs.size(), 1u);
        EXPECT_NE(logs[0].find(path), std::string::npos) << logs[0];
        store.data["totalScore"] = 3;
        // The data is perfectly writable; the flush is refused because the load failed, which
        // keeps the unread file from being replaced.
        EXPECT_FALSE(store.writeNow());
        EXPECT_EQ(fs::symlink_status(path).type(), type);
        EXPECT_TRUE(store.movedAside().empty());
        EXPECT_EQ(entries(), std::vector<std::string>{"vessamire.json"});
    }
}

TEST_F(StoreFixture, FileWithoutReadPermissionIsLeftAloneAndNeverWritten) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    const std::string path = dir.file("vessamire.json");
    writeFile(path, "{\"totalScore\": 40}");
    ::chmod(path.c_str(), 0);
    FileStore store(dir.path(), "vessamire", logger());
    EXPECT_TRUE(store.data.empty());
    store.data["totalScore"] = 1;
    // Replacing a file by rename needs write permission on the directory, not on the file, so the
    // permission bits alone would not prevent this. The store has to refuse by itself.
    EXPECT_FALSE(store.writeNow());
    ::chmod(path.c_str(), 0644);
    EXPECT_EQ(readFile(path), "{\"totalScore\": 40}");
    EXPECT_EQ(entries(), std::vector<std::string>{"vessamire.json"});
}

// A number too large for a double no longer costs the player the whole file.
TEST_F(StoreFixture, OutOfRangeNumbersReadAsTheNearestThatFits) {
    const double big = std::numeric_limits<double>::max();
    struct Case {
        std::string text;
        nlohmann::json expected;
    };
    // Too large becomes the largest finite double with its sign, too small becomes zero. The size
    // depends on the whole number, not on the exponent: 0.01e311 is 1e309 and overflows, while
    // -0.00000e999 is zero. Lookalikes inside quoted strings must come through unchanged.
    const std::vector<Case> cases{
        {"1e400", big},
        {"-1e400", -big},
        {"1e-400", 0.0},
        {"-0.00000e999", -0.0},
        {"1e99999999999999999999", big},
        {"0.01e311", big},
        {std::string("1").append(400, '0'), big},
        {"123456789012345678901234567890", 123456789012345678901234567890.0},
        {"[1e400, \"1e400\", \"say \\\"2e999\\\"\"]", {big, "1e400", "say \"2e999\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The odd number sits beside an ordinary level record, so treating the file as damaged
        // would also lose "leastClicks" and fail the first check.
        writeFile(dir.file("vessamire.json"),
                  "{\"levels\": {\"abc\": {\"completed\": true, \"leastClicks\": 3}}, \"unknown\": " + c.text + "}");
        logs.clear();
        FileStore store(dir.path(), "vessamire", logger());
        EXPECT_EQ(store.data["levels"]["abc"]["leastClicks"], 3);
        EXPECT_EQ(store.data["unknown"], c.expected);
        EXPECT_TRUE(logs.empty()) << logs[0];
        EXPECT_TRUE(damagedCopies("vessamire").empty());
    }
}

TEST_F(StoreFixture, DeepButReasonableNestingStillLoads) {
    // 200 nested arrays must load, against the 100000 that count as damage above; the reader's
    // depth limit has to lie between the two.
    std::string text = "{\"a\": " + std::string(200, '[') + "1" + std::string(200, ']') + "}";
    writeFile(dir.file("vessamire.json"), text);
    FileStore store(dir.path(), "vessamire", logger());
    EXPECT_TRUE(logs.empty());
    EXPECT_EQ(store.data.dump(), nlohmann::json::parse(text).dump());
}

TEST_F(StoreFixture, DirectoryThatCannotExistFailsTheFlushWithoutThrowing) {
    // A regular file where a parent directory should be: refused even for root.
    writeFile(dir.file("plain-file"), "x");
    FileStore store(dir.file("plain-file/data"), "vessamire", logger());
    EXPECT_TRUE(store.data.empty());
    store.data["totalScore"] = 9;
    EXPECT_FALSE(store.writeNow());
    EXPECT_EQ(store.data["totalScore"], 9);
    EXPECT_EQ(readFile(dir.file("plain-file")), "x");
    EXPECT_FALSE(logs.empty());
}

TEST_F(StoreFixture, DirectoryRemovedWhileRunningIsMadeAgain) {
    std::string sub = dir.file("data");
    ASSERT_TRUE(ensureDirectory(sub));
    FileStore store(sub, "audio", logger());
    // Removed after the store was constructed, so it is the flush that has to make the directory.
    fs::remove_all(sub);
    store.data["mute"] = false;
    EXPECT_TRUE(store.writeNow());
    EXPECT_EQ(FileStore(sub, "audio").data["mute"], false);
}

TEST_F(StoreFixture, StoreNamesStayInsideTheDirectory) {
    struct Case {
        std::string name, file;
    };
    // A dot is escaped only at the front, a slash or space wherever it stands: "../escape" becomes
    // %2E, then the second dot as it is, then %2F and "escape". The empty name gets %00 so that it
    // still has a file name.
    for (const Case& c : std::vector<Case>{{"vessamire", "vessamire"},
                                           {"audio", "audio"},
                                           {"with.dot", "with.dot"},
                                           {"../escape", "%2E.%2Fescape"},
                                           {"..", "%2E."},
                                           {"a/b", "a%2Fb"},
                                           {".hidden", "%2Ehidden"},
                                           {"sp ace", "sp%20ace"},
                                           {"", "%00"}}) {
        EXPECT_EQ(FileStore::fileNameFor(c.name), c.file) << c.name;
        FileStore store(dir.path(), c.name, logger());
        store.data["k"] = c.name;
        ASSERT_TRUE(store.writeNow()) << c.name;
        EXPECT_TRUE(fs::exists(dir.file(c.file + ".json"))) << c.name;
        EXPECT_EQ(FileStore(dir.path(), c.name).data["k"], c.name);
    }
    // Where "../escape" would have landed had the name been used as a path.
    EXPECT_FALSE(fs::exists(fs::path(dir.path()).parent_path() / "escape.json"));
}

TEST_F(StoreFixture, EnsureDirectoryMakesParentsAndRefusesAFile) {
    EXPECT_TRUE(ensureDirectory(dir.file("a/b/c")));
    EXPECT_TRUE(fs::is_directory(dir.file("a/b/c")));
    EXPECT_TRUE(ensureDirectory(dir.file("a/b/c")));  // already there
    writeFile(dir.file("file"), "");
    std::string error;
    EXPECT_FALSE(ensureDirectory(dir.file("file"), &error));
    EXPECT_FALSE(error.empty());
    // Here the obstacle is a parent and not the target itself: nothing can be created below a
    // regular file.
    EXPECT_FALSE(ensureDirectory(dir.file("file/below"), &error));
}

TEST_F(StoreFixture, AtomicWriteReplacesWholeOrNotAtAll) {
    std::string target = dir.file("level.lvl");
    writeFile(target, "old");
    // The length is given because of the zero byte in the middle: 3 + 1 + 5 + 1 = 10. Without it
    // the string would stop at "new".
    std::string bytes("new\0bytes\xff", 10);
    ASSERT_TRUE(writeFileAtomically(target, bytes));
    EXPECT_EQ(readFile(target), bytes);
    EXPECT_EQ(entries(), std::vector<std::string>{"level.lvl"});

    writeFile(dir.file("file"), "x");
    std::string error;
    EXPECT_FALSE(writeFileAtomically(dir.file("file/level.lvl"), bytes, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(readFile(target), bytes);

    // A FIFO stays a FIFO, and no temporary file is left beside it.
    const std::string fifo = dir.file("pipe.lvl");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    // A rename would succeed here and silently turn the FIFO into a regular file, so the type has
    // to be checked beforehand.
    EXPECT_FALSE(writeFileAtomically(fifo, bytes, &error));
    EXPECT_EQ(error, "write " + fifo + ": not a regular file");
    struct stat st;
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(entries(), (std::vector<std::string>{"file", "level.lvl", "pipe.lvl"}));
}

}  // namespace
}  // namespace vessamire
