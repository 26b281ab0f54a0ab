// Start-up through the same path a player's launch takes: the real binary.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/run_game.h"

using vessamire::testing::runGame;
using vessamire::testing::TempDir;

namespace {

// Launches the game with a list of arguments and a script for each check, then judges the run from
// outside by its exit code, its text output and the JSON snapshots that the script's dump lines
// leave behind. The wide checks are tables: a row holds the input and the expected result, and a
// loop makes one launch per row under a SCOPED_TRACE, so a failure names its row. An ASSERT guards
// what the following lines read, such as a snapshot, and ends the whole test, while an EXPECT lets
// the remaining rows run.
struct SizeCase {
    const char* window;
    const char* manufacturer;
    // Expected values: the whole-number scale, then the width and height in game pixels, which are
    // the window's size divided by that scale and rounded up.
    int scale, w, h;
};

// The scale is the largest whole number at which 120 by 100 game pixels still fit the window. For
// 1024x768 that is the smaller of 1024/120 = 8.53 and 768/100 = 7.68, cut to 7; the size is then
// 1024/7 = 146.3 and 768/7 = 109.7, rounded up to 147 by 110. Rounding up leaves no uncovered
// strip at the right or bottom edge.
TEST(Startup, ScreenSizesAndScale) {
    const SizeCase cases[] = {
        {"480x400", "Headless", 4, 120, 100},  {"481x401", "Headless", 4, 121, 101},
        {"239x199", "Headless", 1, 239, 199},  {"480x320", "Headless", 3, 160, 107},
        {"800x480", "Headless", 4, 200, 120},  {"1024x600", "Headless", 6, 171, 100},
        {"1024x768", "Headless", 7, 147, 110}, {"120x100", "Headless", 1, 120, 100},
        {"240x199", "Headless", 1, 240, 199},  {"720x600", "Headless", 6, 120, 100},
        // Below the minimum: scale 1 instead of 0, and never less than 120 by 100.
        {"100x80", "Headless", 1, 120, 100}, {"119x400", "Headless", 1, 120, 400},
        {"600x99", "Headless", 1, 600, 100},
        // Android is always landscape; iOS is not swapped.
        {"480x800", "Android", 4, 200, 120},   {"480x800", "Apple iOS", 4, 120, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.window) + " " + c.manufacturer);
        auto r = runGame({"--window", c.window, "--manufacturer", c.manufacturer}, "dump\n");
        ASSERT_EQ(r.exitCode, 0) << r.stderrText;
        // The script asks for one dump, so exactly one must exist before last() is read.
        ASSERT_EQ(r.dumps.size(), 1u);
        const auto& s = r.last()["screen"];
        EXPECT_EQ(s["scale"], c.scale);
        EXPECT_EQ(s["w"], c.w);
        EXPECT_EQ(s["h"], c.h);
    }
}

struct PlatformCase {
    // Arguments for the launch; an empty list tests the defaults.
    std::vector<std::string> args;
    // Expected flags. The last two rows with touch set have neither ios nor android, because there
    // touch comes from the load address and not from a recognised device.
    bool touch, ios, android;
    const char* platform;
    const char* clicks;
    // In every row this is the opposite of touch, whichever rule turned touch on.
    bool buttonTweak;
    const char* antiAlias;
};

// Two sources are told apart here: the manufacturer and OS texts set the platform name, the click
// word and touch, while a load address can set touch alone. A row such as "app:/vessamire"
// therefore expects touch together with an empty platform and "Clicks".
TEST(Startup, PlatformFlagsAndLoadAddressRules) {
    const PlatformCase cases[] = {
        {{}, false, false, false, "", "Clicks", true, "normal"},
        {{"--manufacturer", "Apple iOS"}, true, true, false, "ios", "Taps", false, "normal"},
        {{"--manufacturer", "Android Linux"}, true, false, true, "android", "Taps", false, "normal"},
        {{"--os", "QNX 2.1"}, true, false, false, "blackberry", "Taps", false, "normal"},
        // Lower-case "qnx" is not the tablet system.
        {{"--os", "qnx"}, false, false, false, "", "Clicks", true, "normal"},
        // Touch from the load address comes after the click word: it stays "Clicks".
        {{"--load-address", "app:/vessamire"}, true, false, false, "", "Clicks", false, "normal"},
        {{"--load-address", "file:///accounts/1000/shared/misc/v"}, true, false, false, "", "Clicks", false,
         "advanced"},
        {{"--load-address", "file:///home/me/vessamire"}, false, false, false, "", "Clicks", true, "normal"},
    };
    for (const auto& c : cases) {
        std::string name;
        for (auto& a : c.args) name += a + " ";
        SCOPED_TRACE(name);
        auto r = runGame(c.args, "dump\n");
        ASSERT_EQ(r.exitCode, 0) << r.stderrText;
        const auto& m = r.last()["main"];
        EXPECT_EQ(m["touchscreen"], c.touch);
        EXPECT_EQ(m["isIOS"], c.ios);
        EXPECT_EQ(m["isAndroid"], c.android);
        EXPECT_EQ(m["platform"], c.platform);
        EXPECT_EQ(m["clicks_string"], c.clicks);
        // The lower-case word follows from the expected one, so the table needs no extra column.
        // The std::string makes == compare the text; two bare char pointers would compare
        // addresses.
        EXPECT_EQ(m["clicks_string_lower"], std::string(c.clicks) == "Taps" ? "taps" : "clicks");
        EXPECT_EQ(m["buttonTweak"], c.buttonTweak);
        EXPECT_EQ(m["antiAliasType"], c.antiAlias);
    }
}

TEST(Startup, FirstSceneIsTheIntroAndStoreHasDefaults) {
    // Two dumps around "frames 3" let the frame counter be checked as a difference, so the test
    // does not depend on its value at the first dump.
    auto r = runGame({}, "dump\nframes 3\ndump\n");
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(r.dumps[0]["scene"], "Intro");
    const auto& so = r.dumps[0]["stores"]["vessamire"];
    EXPECT_TRUE(so["levels"].is_object());
    EXPECT_EQ(so["totalScore"], 0);
    EXPECT_TRUE(so["httpQueue"].is_array());
    EXPECT_EQ(r.dumps[1]["frame"].get<int>() - r.dumps[0]["frame"].get<int>(), 3);
}

TEST(Startup, BadCommandLinesAndScripts) {
    struct Case {
        std::vector<std::string> args;
        std::string script;
        // 2 stands for a rejected command line, 3 for a script line that is malformed or fails
        // while running, and 1 for a file that cannot be read.
        int code;
        // A part of the expected error text, searched for anywhere in stderr, so a row can pin the
        // full wording or just the option's name.
        const char* message;
    };
    const Case cases[] = {
        {{"--bogus"}, "", 2, "unknown option '--bogus'"},
        {{"--window", "12by3"}, "", 2, "--window"},
        // The message names the whole value, whichever half is wrong.
        {{"--window", "120x"}, "", 2, "invalid value for --window: '120x' (expected WxH)"},
        {{"--window", "12ox100"}, "", 2, "invalid value for --window: '12ox100'"},
        {{"--seed", "x"}, "", 2, "--seed"},
        {{}, "frames 2\nfly away\n", 3, "script line 2: unknown command 'fly'"},
        {{}, "frames -1\n", 3, "script line 1"},
        {{}, "click 5\n", 3, "script line 1"},
        {{}, "until scene Nowhere 5\n", 3, "not reached"},
        // Values from outside are bounded where they enter, never converted unchecked.
        {{"--level", "2147483647"}, "", 2, "--level: must be 0 to 999999"},
        {{"--level", "99999999999"}, "", 2, "--level"},
        {{"--now", "inf"}, "", 2, "--now"},
        {{"--now", "-5"}, "", 2, "--now"},
        {{}, "frames inf\n", 3, "script line 1: not a frame count"},
        {{}, "frames nan\n", 3, "script line 1: not a frame count"},
        {{}, "frames 1e20\n", 3, "script line 1: not a frame count"},
        {{}, "until scene Menu inf\n", 3, "script line 1: not a frame count"},
        {{}, "frames 1\nrightclick 1e300 1e300\n", 3, "script line 2: not a position"},
        {{}, "click inf 4\n", 3, "script line 1: not a position"},
        {{}, "touch down 4 -1e300\n", 3, "script line 1: not a position"},
        {{}, "move nan 4\n", 3, "script line 1: not a position"},
        {{}, "shot /dev/null 10000000\n", 3, "script line 1: shot scale 10000000 is too large"},
        // What cannot be read stops the run with a clear error.
        {{"--script", "/"}, "", 1, "cannot read script /: is a folder"},
        {{"--story", "/"}, "", 1, "cannot read /: it is a folder"},
        {{"--pack", "/dev/zero"}, "", 1, "cannot read /dev/zero: not a regular file"},
        {{}, "until scene Menu 2e52\n", 3, "script line 1: not a frame count"},
        {{"--record", "game.txt"}, "", 2, "--record is for the desktop game"},
        {{}, "keyrepeat\n", 3, "script line 1: 'keyrepeat' takes 1 argument(s)"},
        {{}, "frames 1\nkeyrepeat Nokey\n", 3, "script line 2: unknown key 'Nokey'"},
        {{}, "pad down z\n", 3, "script line 1: unknown pad button 'z'"},
        {{}, "pad up\n", 3, "script line 1: 'pad' takes down NAME, up NAME or axis NAME VALUE"},
        {{}, "frames 1\npad axis rightx 0.5\n", 3, "script line 2: unknown pad axis 'rightx'"},
        {{}, "pad axis leftx 1.5\n", 3, "script line 1: not a pad axis value (-1 to 1)"},
        {{}, "pad axis lefty nan\n", 3, "script line 1: not a pad axis value"},
        {{}, "job 1 done proven 4\n", 3, "script line 1: 'job' lines need 'jobs scripted MS' before them"},
        {{}, "jobs scripted\n", 3, "script line 1: 'jobs' takes 2 argument(s)"},
        {{}, "jobs held 5\n", 3, "script line 1: 'jobs' takes scripted MS"},
        {{}, "jobs scripted 1e9\n", 3, "script line 1: not a frame count"},
        {{}, "jobs scripted 10\njob 1 done proven 4\n", 3, "script line 2: no job 1 runs"},
        {{}, "jobs scripted 10\njob 1 told searching 3\n", 3, "script line 2: job 1 does not tell 'searching 3' here"},
        {{}, "jobs scripted 10\njob 0 told a\n", 3, "script line 2: not a job id: '0'"},
        {{}, "jobs scripted 10\njob 1 said a\n", 3, "script line 2: 'job' takes ID told BYTES"},
        {{}, "jobs scripted 10\njob 1 told a%zz\n", 3, "script line 2: a '%' in job news is followed by two hex digits"},
        {{}, "jobs scripted 10\nwait proof 100\n", 3, "script line 2: job news comes at the script's 'job' lines"},
        {{}, "clipboard-text a%zz\n", 3, "script line 1: a '%' in clipboard-text is followed by two hex digits"},
        {{}, "clipboard-text\n", 3, "script line 1: 'clipboard-text' takes TEXT"},
        {{}, "clipboard-empty now\n", 3, "script line 1: 'clipboard-empty' takes 0 argument(s)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        auto r = runGame(c.args, c.script);
        EXPECT_EQ(r.exitCode, c.code) << r.stderrText;
        EXPECT_NE(r.stderrText.find(c.message), std::string::npos) << r.stderrText;
    }
}

// The headless host's dialogs read and write as the desktop's do: what is not
// a file is refused and logged, and the run goes on.
TEST(Startup, ScriptedFilePicksBehaveAsTheDesktopDialog) {
    TempDir dir;
    // Both elements must have the same type for the braced list to be deduced, hence the explicit
    // std::string.
    for (const std::string& picked : {dir.path(), std::string("/dev/zero")}) {
        SCOPED_TRACE(picked);
        // The key opens the dialog and "file pick" answers it. The frames and the dump after it
        // show that the run survives the refusal.
        auto r = runGame({"--level", "1"}, "frames 2\nkey ctrl+O\nfile pick " + picked + "\nframes 2\ndump\n");
        ASSERT_EQ(r.exitCode, 0) << r.stderrText;
        EXPECT_NE(r.stderrText.find("file dialog: cannot read " + picked + ": "), std::string::npos) << r.stderrText;
        // A refused pick must leave the level without edited data.
        EXPECT_FALSE(r.last()["level"]["hasEdited"]);
    }
    auto saved = runGame({"--level", "1"}, "frames 2\nkey ctrl+S\nfile pick " + dir.path() + "\nframes 2\ndump\n");
    ASSERT_EQ(saved.exitCode, 0) << saved.stderrText;
    // Only the prefix is checked, which leaves the reason for the failed save open.
    EXPECT_NE(saved.stderrText.find("file dialog: "), std::string::npos) << saved.stderrText;
    EXPECT_TRUE(std::filesystem::is_directory(dir.path()));
    const std::string fifo = dir.file("pipe.lvl");
    // Opening a pipe for writing normally blocks until a reader appears, so a save that did not
    // check the file type first could hang the run here.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    auto onFifo = runGame({"--level", "1"}, "frames 2\nkey ctrl+S\nfile pick " + fifo + "\nframes 2\n");
    EXPECT_NE(onFifo.stderrText.find("file dialog: write " + fifo + ": not a regular file"), std::string::npos)
        << onFifo.stderrText;
    // Still a pipe: the refused save must not have replaced it with a regular file.
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}

TEST(Startup, HelpListsTheOptions) {
    // Help is a successful run, so its text is expected on stdout and not on stderr.
    auto r = runGame({"--help"}, "");
    EXPECT_EQ(r.exitCode, 0);
    for (const char* opt : {"--window", "--data-dir", "--load-address", "--seed", "--now", "--stats-url"})
        EXPECT_NE(r.stdoutText.find(opt), std::string::npos) << opt;
}

TEST(Startup, DamagedPackRefusesToStart) {
    vessamire::testing::TempDir dir;
    {
        // One level whose length runs past the end of the file.
        std::ofstream f(dir.file("bad.pack"), std::ios::binary);
        // Unsigned because the array is raw bytes; write() takes char pointers, hence the cast
        // below. The inner block closes the stream, so the bytes are on disk before the game opens
        // the file.
        const unsigned char bytes[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 99, 0, 1};
        f.write(reinterpret_cast<const char*>(bytes), sizeof bytes);
    }
    auto r = runGame({"--pack", dir.file("bad.pack")}, "dump\n");
    EXPECT_EQ(r.exitCode, 1);
    // No snapshot at all shows that the game stopped before it ran the script's dump line.
    EXPECT_TRUE(r.dumps.empty());
    // The message must name both the file and the pack inside it; the detail after that is left
    // open.
    EXPECT_NE(r.stderrText.find("vessamire: " + dir.file("bad.pack") + ": level pack \"normal\": "), std::string::npos)
        << r.stderrText;
}

}  // namespace
