// The level designer's round trip, with the real programs: edit a level in a
// local run and save it, import the file as a level source with its proven
// count, build a pack from it, and play that pack to the win.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>

#include "scenario.h"

namespace vessamire::testing {
namespace {

struct ToolRun {
    int status = -1;
    std::string out, err;
};

class RoundTrip : public Scenario {
protected:
    ToolRun levels(const std::string& args) const {
        const std::string out = dir.file("tool.out"), err = dir.file("tool.err");
        const std::string cmd =
            std::string("'") + VESSAMIRE_LEVELS_TOOL + "' " + args + " >'" + out + "' 2>'" + err + "'";
        const int raw = std::system(cmd.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile(out), readFile(err)};
    }
    std::string q(const std::string& path) const { return "'" + path + "'"; }
};

TEST_F(RoundTrip, EditSaveImportBuildAndPlay) {
    // Level 1 of the test pack: a cog at (48, 48) and a heart needing one turn.
    // Add a second region: a heart upside down, and a cog at (16, 80) whose turns reach it.
    const std::string saved = dir.file("saved.lvl");
    std::string s = "frames 2\nkey E\nmove " + at(4, 68) + "\nkeydown Up\nframes 1\nkeyup Up\nmove " + at(16, 80) +
                    "\nkey Space\nkey E\nframes 1\nkey ctrl+S\nfile pick " + saved + "\nframes 1\ndump\n";
    auto edited = play(1, s, {"--load-address", "file:///games/vessamire.swf"});
    ASSERT_EQ(edited.last()["cogs"].size(), 2u);
    ASSERT_EQ(edited.last()["hearts"].size(), 2u);

    // The saved file becomes a level source with its proven count.
    const std::string source = dir.file("00-two-regions.level");
    ToolRun imported = levels("import " + q(saved) + " -o " + q(source));
    ASSERT_EQ(imported.status, 0) << imported.err;
    const std::string text = readFile(source);
    EXPECT_NE(text.find("best: 3\n"), std::string::npos) << text;

    // A story line of the designer's own, then the pack.
    std::ofstream(source, std::ios::app) << "story: Two hearts, two cogs.\n";
    const std::string packFile = dir.file("mine.pack"), storyFile = dir.file("mine.story");
    ToolRun built = levels("build " + q(source) + " -o " + q(packFile) + " --story " + q(storyFile));
    ASSERT_EQ(built.status, 0) << built.err;
    ToolRun verified = levels("verify --pack " + q(packFile));
    EXPECT_EQ(verified.status, 0) << verified.out << verified.err;

    // Played as a player would: the story, then the three clicks, and the win is recorded.
    std::string p = "frames 2\ndump\nmove 100 60\nkey Space\nframes 2\n";
    p += "click " + at(48, 48) + "\nframes 20\nclick " + at(16, 80) + "\nframes 20\nclick " + at(16, 80) +
         "\nframes 30\ndump\n";
    auto played = run(p, {"--pack", packFile, "--story", storyFile, "--level", "0"});
    ASSERT_EQ(played.dumps.size(), 2u);
    EXPECT_EQ(played.dumps[0]["level"]["storyUp"], true);
    EXPECT_EQ(played.dumps[0]["level"]["minClicks"], 3);
    const auto& won = played.dumps[1]["level"];
    EXPECT_TRUE(won["gameOver"]);
    EXPECT_FALSE(won["hasEdited"]);
    EXPECT_EQ(won["clicks"], 3);
    const std::string hash = readPack(readFile(packFile), std::nullopt).md5.at(0);
    EXPECT_TRUE(storeOnDisk()["levels"].contains(hash)) << storeOnDisk();
}

}  // namespace
}  // namespace vessamire::testing
