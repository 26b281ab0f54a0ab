/*
 * Tests FileDialog through real child processes. The fixture writes a script into its own bin
 * directory, hands that directory to the dialog, and afterwards reads back the arguments the
 * script recorded. save() and open() return at once while a worker deals with the chooser and the
 * file; the callback runs from poll(), which pollUntil repeats until the answer is in. Cancel and
 * failure give the same negative answer and are told apart by the log.
 */
#include "platform/file_dialog.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

namespace vessamire {
namespace {

using testing::TempDir;
using testing::readFile;
using testing::writeFile;
namespace fs = std::filesystem;

// The chooser programs are stood in for by small scripts that behave as the
// real ones do at the process boundary: arguments in, a path on stdout, the
// exit status saying chosen (0) or cancelled (1). Each records its arguments,
// one a line, so the tests can see exactly what reached the program.
struct DialogFixture : ::testing::Test {
    // Must stay ahead of bin and argsFile, which are initialised from it: members are built in
    // declaration order.
    TempDir dir;
    std::string bin = dir.file("bin");
    std::string argsFile = dir.file("args");
    std::vector<std::string> logs;

    void SetUp() override { fs::create_directory(bin); }

    void chooser(const std::string& program, const std::string& body) {
        std::string path = bin + "/" + program;
        // The redirection truncates, so the args file holds the last run only. Paths are put
        // between single quotes, so neither argsFile nor a path given to choosing() may contain
        // one.
        writeFile(path, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + argsFile + "'\n" + body);
        ::chmod(path.c_str(), 0755);
    }
    // Prints the path and exits 0.
    void choosing(const std::string& program, const std::string& chosen) {
        chooser(program, "printf '%s\\n' '" + chosen + "'\nexit 0\n");
    }

    std::unique_ptr<FileDialog> dialog() {
        // bin is the directory searched for choosers, so one installed on the machine does not
        // take part. The log callback captures this, so the dialog must not outlive the fixture.
        return std::make_unique<FileDialog>([this](const std::string& l) { logs.push_back(l); }, bin);
    }

    std::vector<std::string> args() const {
        std::vector<std::string> out;
        std::string all = readFile(argsFile), line;
        for (char c : all) {
            if (c == '\n') {
                // The script ends each argument with a newline, so an entry is complete here. An
                // argument that itself held a newline would come back as two.
                out.push_back(line);
                line.clear();
            } else {
                line += c;
            }
        }
        return out;
    }

    static void pollUntil(FileDialog& d, const std::function<bool()>& done) {
        auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done() && std::chrono::steady_clock::now() < limit) {
            d.poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
};

TEST_F(DialogFixture, SaveWritesTheBytesToTheChosenFileAndReportsOnlyThroughPoll) {
    std::string target = dir.file("chosen.lvl");
    choosing("zenity", target);
    auto d = dialog();
    // The length 12 is needed because a zero byte follows "level"; without it the string would
    // stop after 5 bytes.
    const std::string bytes("level\0data\xff\n", 12);
    std::optional<bool> saved;
    d->save("level 3.lvl", bytes, [&](bool ok) { saved = ok; });
    EXPECT_TRUE(d->busy());
    // The file is written on the worker; the answer still waits for poll().
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!fs::exists(target) && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The file can show up before the worker is done; this pause lets the answer become ready, so
    // the next check shows it being held for poll().
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(saved);
    pollUntil(*d, [&] { return saved.has_value(); });
    ASSERT_TRUE(saved);
    EXPECT_TRUE(*saved);
    EXPECT_EQ(readFile(target), bytes);
    EXPECT_FALSE(d->busy());
    EXPECT_TRUE(logs.empty());
    EXPECT_EQ(args(), (std::vector<std::string>{"--file-selection", "--save", "--confirm-overwrite",
                                                "--filename=level 3.lvl"}));
}

TEST_F(DialogFixture, SuggestedNameReachesTheChooserAsOneLiteralArgument) {
    choosing("zenity", dir.file("out.lvl"));
    auto d = dialog();
    // A shell reading this text could split it at the spaces, or run the touch and create pwned.
    // Four recorded arguments and no such file show that the name reached the program as it
    // stands.
    const std::string name = "a'b\" $(touch " + dir.file("pwned") + ") `id` ; rm -rf x & *.lvl";
    std::optional<bool> saved;
    d->save(name, "x", [&](bool ok) { saved = ok; });
    pollUntil(*d, [&] { return saved.has_value(); });
    ASSERT_TRUE(saved);
    auto a = args();
    ASSERT_EQ(a.size(), 4u);
    EXPECT_EQ(a[3], "--filename=" + name);
    EXPECT_FALSE(fs::exists(dir.file("pwned")));
}

TEST_F(DialogFixture, SaveOverAnExistingFileReplacesItWhole) {
    std::string target = dir.file("old.lvl");
    // Longer than the new text, so a write of 3 bytes without truncation would show by the 997 old
    // ones left behind.
    writeFile(target, std::string(1000, 'o'));
    choosing("zenity", target);
    auto d = dialog();
    std::optional<bool> saved;
    d->save("old.lvl", "new", [&](bool ok) { saved = ok; });
    pollUntil(*d, [&] { return saved.has_value(); });
    ASSERT_TRUE(saved && *saved);
    EXPECT_EQ(readFile(target), "new");
    // No temporary file is left beside it.
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
    // Directory order is unspecified, hence the sort. args comes from the script and bin from
    // SetUp, so the target is the one entry the save itself may leave.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"args", "bin", "old.lvl"}));
}

TEST_F(DialogFixture, CancelChangesNothing) {
    std::string target = dir.file("keep.lvl");
    writeFile(target, "keep me");
    chooser("zenity", "exit 1\n");
    auto d = dialog();
    std::optional<bool> saved;
    // The outer optional says whether the callback ran, the inner whether there are contents, so a
    // cancelled open is a set value holding nothing.
    std::optional<std::optional<std::string>> opened;
    d->save("keep.lvl", "overwrite?", [&](bool ok) { saved = ok; });
    pollUntil(*d, [&] { return saved.has_value(); });
    // Started only after the save has been answered, because a request made while another is open
    // is cancelled and logged.
    d->open([&](std::optional<std::string> b) { opened = std::move(b); });
    pollUntil(*d, [&] { return opened.has_value(); });
    ASSERT_TRUE(saved);
    EXPECT_FALSE(*saved);
    ASSERT_TRUE(opened);
    EXPECT_FALSE(*opened);
    EXPECT_EQ(readFile(target), "keep me");
    EXPECT_TRUE(logs.empty());  // a cancel is not a failure
}

TEST_F(DialogFixture, OpenReadsTheChosenFileWhole) {
    std::string source = dir.file("in.lvl");
    std::string bytes(300000, '\0');
    // Keeping the low byte of i * 7 runs through all 256 values, zeros and newlines included, so a
    // read that stopped at either would show.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    writeFile(source, bytes);
    choosing("zenity", source);
    auto d = dialog();
    std::optional<std::optional<std::string>> opened;
    d->open([&](std::optional<std::string> b) { opened = std::move(b); });
    EXPECT_FALSE(opened);
    pollUntil(*d, [&] { return opened.has_value(); });
    ASSERT_TRUE(opened && *opened);
    EXPECT_EQ(**opened, bytes);
    EXPECT_EQ(args(), std::vector<std::string>{"--file-selection"});
}

TEST_F(DialogFixture, FailuresAreLoggedAndAnsweredAsCancelled) {
    struct Case {
        const char* what;
        std::string script;
        bool save;
    };
    writeFile(dir.file("plain"), "x");
    fs::create_directory(dir.file("folder"));
    // Scripts without an exit line end with printf's status, normally 0, and so count as a choice
    // whose path then fails. "plain" is a regular file, so nothing can be created below it.
    const std::vector<Case> cases{
        {"chooser crashed", "exit 5\n", true},
        {"unwritable target", "printf '%s\\n' '" + dir.file("plain/below.lvl") + "'\n", true},
        {"missing file", "printf '%s\\n' '" + dir.file("nothing.lvl") + "'\n", false},
        {"a folder", "printf '%s\\n' '" + dir.file("folder") + "'\n", false},
        {"chooser crashed on open", "exit 3\n", false},
    };
    for (auto& c : cases) {
        chooser("zenity", c.script);
        auto d = dialog();
        logs.clear();
        // positive starts true, so a callback that never ran cannot pass for a cancel.
        bool answered = false, positive = true;
        if (c.save)
            d->save("x.lvl", "bytes", [&](bool ok) { answered = true, positive = ok; });
        else
            d->open([&](std::optional<std::string> b) { answered = true, positive = b.has_value(); });
        pollUntil(*d, [&] { return answered; });
        EXPECT_TRUE(answered) << c.what;
        EXPECT_FALSE(positive) << c.what;
        ASSERT_EQ(logs.size(), 1u) << c.what;
        EXPECT_EQ(logs[0].rfind("file dialog: ", 0), 0u) << logs[0];
    }
    EXPECT_EQ(readFile(dir.file("plain")), "x");
}

// Picking a FIFO once blocked the worker in open(), and then the game could
// never quit; a device was read without end.
TEST_F(DialogFixture, PickingSomethingThatIsNotAFileIsRefusedWithoutBlocking) {
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    // A plain open of a FIFO for reading waits until someone opens it for writing, and /dev/zero
    // never reaches an end, so both must be turned down by their file type before any reading.
    for (const std::string& picked : {fifo, std::string("/dev/zero")}) {
        SCOPED_TRACE(picked);
        choosing("zenity", picked);
        auto d = dialog();
        logs.clear();
        std::optional<std::optional<std::string>> opened;
        d->open([&](std::optional<std::string> b) { opened = std::move(b); });
        pollUntil(*d, [&] { return opened.has_value(); });
        if (!opened) {
            // Let a worker stuck on the FIFO go, so the failure is reported rather than hung.
            int w = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            // A non-blocking open for writing succeeds only when the FIFO has a reader; otherwise
            // it returns -1 and there is nothing to close. Closing straight away gives the reader
            // an end of file.
            if (w >= 0) ::close(w);
        }
        ASSERT_TRUE(opened);
        EXPECT_FALSE(*opened);
        ASSERT_EQ(logs.size(), 1u);
        EXPECT_NE(logs[0].find("not a regular file"), std::string::npos) << logs[0];
    }
}

TEST_F(DialogFixture, WithoutAnyChooserTheAnswerIsCancelledAndLogged) {
    auto d = dialog();  // empty bin directory
    EXPECT_EQ(d->program(), "");
    std::optional<bool> saved;
    d->save("x.lvl", "x", [&](bool ok) { saved = ok; });
    EXPECT_FALSE(saved);
    pollUntil(*d, [&] { return saved.has_value(); });
    ASSERT_TRUE(saved);
    EXPECT_FALSE(*saved);
    EXPECT_EQ(logs, std::vector<std::string>{"file dialog: no zenity or kdialog"});
}

TEST_F(DialogFixture, KdialogIsUsedWhenZenityIsAbsent) {
    std::string target = dir.file("k.lvl");
    choosing("kdialog", target);
    auto d = dialog();
    EXPECT_EQ(d->program(), bin + "/kdialog");
    std::optional<bool> saved;
    d->save("my level.lvl", "k", [&](bool ok) { saved = ok; });
    pollUntil(*d, [&] { return saved.has_value(); });
    ASSERT_TRUE(saved && *saved);
    EXPECT_EQ(readFile(target), "k");
    EXPECT_EQ(args(), (std::vector<std::string>{"--getsavefilename", "my level.lvl"}));

    std::optional<std::optional<std::string>> opened;
    // The same dialog serves a second request. The script's new run overwrites the args file, so
    // the last check sees the arguments of the open alone.
    d->open([&](std::optional<std::string> b) { opened = std::move(b); });
    pollUntil(*d, [&] { return opened.has_value(); });
    ASSERT_TRUE(opened && *opened);
    EXPECT_EQ(**opened, "k");
    EXPECT_EQ(args(), std::vector<std::string>{"--getopenfilename"});
}

TEST_F(DialogFixture, SecondRequestWhileOneIsOpenIsAnsweredCancelled) {
    std::string flag = dir.file("go");
    std::string source = dir.file("in.lvl");
    writeFile(source, "first");
    // The script loops until the flag file exists, so the first chooser stays open until the test
    // writes it, and the overlap of the two requests does not depend on timing.
    chooser("zenity", "while [ ! -e '" + flag + "' ]; do sleep 0.01; done\nprintf '%s\\n' '" + source + "'\n");
    auto d = dialog();
    std::optional<std::optional<std::string>> first, second;
    d->open([&](std::optional<std::string> b) { first = std::move(b); });
    d->open([&](std::optional<std::string> b) { second = std::move(b); });
    pollUntil(*d, [&] { return second.has_value(); });
    ASSERT_TRUE(second);
    EXPECT_FALSE(*second);
    EXPECT_FALSE(first);
    EXPECT_EQ(logs, std::vector<std::string>{"file dialog: already open"});
    writeFile(flag, "");
    pollUntil(*d, [&] { return first.has_value(); });
    ASSERT_TRUE(first && *first);
    EXPECT_EQ(**first, "first");
}

TEST_F(DialogFixture, ClosingWhileTheChooserIsOpenEndsItWithoutCallingBack) {
    // exec turns the shell into the sleep itself, so ending the started process ends the sleeper
    // too. A close that merely waited for the chooser would take ten minutes.
    chooser("zenity", "exec sleep 600\n");
    bool called = false;
    {
        auto d = dialog();
        d->open([&](std::optional<std::string>) { called = true; });
        // Give the worker a moment to start the child; the close must end it either way.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_FALSE(called);
}

}  // namespace
}  // namespace vessamire
