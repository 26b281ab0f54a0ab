// The screens around the levels without a pointer, through the game binary: the
// focus's order on every screen, the menu to a level and the panel's "Next level"
// by the keyboard and by the pad, the pointer and the focus never both lit, and
// the whole game from the intro to the closing card by keys alone and by pad alone.
#include "screens/menu_run.h"

namespace vessamire::testing {
namespace {

using Json = nlohmann::json;

// The keyboard's and the pad's ways of doing the same things.
struct Hands {
    const char* name;
    // A push names a direction once for both devices: "Down" becomes the script line "key Down"
    // for the keyboard and a tap of "dpdown" for the pad.
    std::string push(const std::string& way) const {  // way: Up, Down, Left, Right
        if (!pad) return "key " + way + "\n";
        return tap("dp" + lower(way));
    }
    std::string choose() const { return pad ? tap("a") : "key Enter\n"; }
    std::string back() const { return pad ? tap("b") : "key Escape\n"; }
    // Anything that passes the intro, the story and the closing card.
    std::string any() const { return pad ? tap("a") : "key Space\n"; }
    bool pad;

    // The press and the release each get a frame of their own, so two taps of the same button in a
    // row stay two separate presses.
    static std::string tap(const std::string& button) {
        return "pad down " + button + "\nframes 1\npad up " + button + "\nframes 1\n";
    }
    static std::string lower(std::string s) {
        // The cast to unsigned char is needed because std::tolower is undefined for a negative
        // char.
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    }
};
// The braces fill the data members in the order they are declared, name and then pad, so moving
// those members would break this line.
const Hands KEYS{"keys", false}, PAD{"pad", true};

class Focus : public MenuRun {
protected:
    // Levels with nothing to turn: each is solved on its first frame and its panel
    // comes 199 frames later, so the panel is reached without a click.
    void heartless(int count) {
        // The three lists run side by side, one entry a level, so the default pack's entries are
        // dropped from all of them before refilling.
        pack.levels.clear();
        pack.flags.clear();
        pack.best.clear();
        for (int i = 0; i < count; ++i) {
            // The cog moves 8 to the right with each level (x = 16, 24, 32, ...), which makes
            // every level's data different. Records and the place to resume go by a hash of that
            // data, so equal levels would share one record.
            pack.levels.push_back(writeLevelData(std::vector<LevelCog>{{16 + 8 * i, 48}}, std::vector<LevelHeart>{}));
            pack.flags.push_back(0);
            pack.best.push_back(0);
        }
    }
    static std::string toMenu(const Hands& h) { return "frames 31\n" + h.any() + "until scene Menu 200\nframes 31\n"; }
    // Solved on frame 1, the panel is due by frame 200; 205 leaves a few frames to spare.
    static constexpr const char* TO_PANEL = "frames 205\n";

    // Uses the dump's own "focus" if it has one, otherwise the panel's, so tests read both kinds
    // of screen alike. One of the two must be there: indexing a const Json does not create a key
    // that is absent.
    static Json focusOf(const Json& d) { return d.contains("focus") ? d["focus"] : d["panel"]["focus"]; }
    // Buttons lit as hovered, by the pointer or the focus (the page's hover colour).
    static std::vector<std::string> lit(const Json& d, const std::string& hoverTint) {
        std::vector<std::string> out;
        // Compares the drawn tint, so the caller passes the hover colour of the page it is on:
        // "#FF3366" on the menu, "#202020" on the panel. Caption and icon are joined so that a
        // button with just an icon still has a name in the list.
        for (auto& b : d["buttons"])
            if (b["tint"] == hoverTint && b["visible"].get<bool>())
                out.push_back(b["caption"].get<std::string>() + b["icon"].get<std::string>());
        return out;
    }
    // Reads the game's own flag and ignores colour and visibility, unlike lit(). It returns a
    // list, not one name, so a second focused button would fail the comparison.
    static std::vector<std::string> focused(const Json& d) {
        std::vector<std::string> out;
        for (auto& b : d["buttons"])
            if (b["focused"].get<bool>()) out.push_back(b["caption"].get<std::string>() + b["icon"].get<std::string>());
        return out;
    }
};

TEST_F(Focus, MenuToLevelOneByKeysAndByPad) {
    for (const Hands& h : {KEYS, PAD}) {
        SCOPED_TRACE(h.name);
        // Three dumps: before any push, after the first push, and after choosing. The first push
        // shows the focus on its starting button without moving it, so one push and one choice
        // open the level.
        auto r = run(toMenu(h) + "dump\n" + h.push("Down") + "dump\n" + h.choose() + "frames 1\ndump\n");
        ASSERT_EQ(r.dumps.size(), 3u);
        EXPECT_FALSE(focusOf(r.dumps[0])["shown"].get<bool>()) << "no focus before the first push";
        EXPECT_TRUE(focused(r.dumps[0]).empty());
        const Json& shown = r.dumps[1];
        EXPECT_EQ(focusOf(shown)["on"], "Play");
        EXPECT_EQ(focused(shown), std::vector<std::string>{"Play"});
        EXPECT_EQ(lit(shown, "#FF3366"), std::vector<std::string>{"Play"}) << "shown as the pointer's hover";
        EXPECT_EQ(r.dumps[2]["scene"], "Level");
        EXPECT_EQ(r.dumps[2]["level"]["id"], 0);
    }
}

// Where the focus can go on each screen, in the order a reader meets the buttons,
// and where it starts.
struct OrderCase {
    const char* name;
    // Extra command-line arguments; empty means the plain desktop run.
    std::vector<std::string> args;
    std::string toScreen;  // after the menu (or the start, with --level)
    // True runs toMenu() before toScreen; false is for cases whose arguments open a level
    // directly.
    bool viaMenu;
    // The complete list: a button too many, one too few or two swapped all fail.
    std::vector<std::string> order;
    std::string start;
};

TEST_F(Focus, OrderOnEveryScreen) {
    // Three levels give the level select its buttons "1" to "3", and let the panel cases reach the
    // panel of level 0 without a click.
    heartless(3);
    const std::string down = "key Down\n";
    // Given as --manufacturer, this brings up the touch layout, whose lists have no "AUDIO" and
    // whose main page ends in "More games".
    const std::string android = "Android Linux";
    // The pushes count from the first one, which only shows the focus on "Play": the third Down is
    // on "Level Select" and the fourth on "Credits". The 31 frames after Enter outlast the
    // 30-frame pan to the new page.
    const OrderCase cases[] = {
        {"main", {}, down, true, {"AUDIO", "Play", "Daily level", "Level Select", "Credits", "Get mobile version"}, "Play"},
        {"main_touch", {"--manufacturer", android}, down, true,
         {"Play", "Daily level", "Level Select", "Credits", "More games"}, "Play"},
        {"level_select", {}, down + down + down + "key Enter\nframes 31\n", true, {"MENU", "AUDIO", "1", "2", "3"}, "1"},
        {"credits", {}, down + down + down + down + "key Enter\nframes 31\n", true,
         {"MENU", "AUDIO", "The Vessamire team", "Back to menu"}, "Back to menu"},
        {"panel", {"--level", "0"}, std::string(TO_PANEL) + down, false,
         {"MENU", "AUDIO", "Retry", "Next level", "Main menu"}, "Next level"},
        {"panel_touch", {"--level", "0", "--manufacturer", android}, std::string(TO_PANEL) + down, false,
         {"MENU", "Retry", "Next level"}, "Next level"},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = run((c.viaMenu ? toMenu(KEYS) : std::string()) + c.toScreen + "dump\n", c.args);
        ASSERT_EQ(r.dumps.size(), 1u);
        const Json f = focusOf(r.dumps[0]);
        // On the credits page just one link row is in the list, since the rows of later lines stay
        // disabled until they have faded in.
        EXPECT_EQ(f["order"].get<std::vector<std::string>>(), c.order);
        EXPECT_EQ(f["on"], c.start);
        EXPECT_TRUE(f["shown"].get<bool>());
    }
}

TEST_F(Focus, LevelSelectMovesInTwoDimensionsAndStartsOnTheLevelToResume) {
    heartless(9);
    // The store names the level to resume by its hash, not its number. Index 2 is the button "3",
    // where the focus has to start.
    saved["lastPlayed"] = pack.hash(2);
    const std::string toSelect = toMenu(KEYS) + "key Down\nkey Down\nkey Down\nkey Enter\nframes 31\n";
    // Six to a row: 1-6 over 7-9.
    auto r = run(toSelect + "dump\nkey Down\ndump\nkey Down\ndump\nkey Right\nkey Right\ndump\nkey Up\nkey Up\ndump\n"
                            "key Enter\nframes 1\ndump\n");
    ASSERT_EQ(r.dumps.size(), 6u);
    std::vector<std::string> on;
    // The sixth dump is left out because Enter has opened a level by then.
    for (int i = 0; i < 5; ++i) on.push_back(focusOf(r.dumps[i])["on"].get<std::string>());
    // From "3", Down reaches "9" right below it, and another Down leaves the grid for "AUDIO". Two
    // Rights from there end on "2", and two Ups from "2" come round to the bottom row at "7",
    // whose level id is 6.
    EXPECT_EQ(on, (std::vector<std::string>{"3", "9", "AUDIO", "2", "7"}));
    EXPECT_EQ(r.dumps[5]["scene"], "Level");
    EXPECT_EQ(r.dumps[5]["level"]["id"], 6);
}

TEST_F(Focus, ThePointerAndTheFocusNeverLightTwoButtons) {
    // This run only supplies the buttons' positions, which moveTo() needs to build the second
    // script.
    auto first = run(toMenu(KEYS) + "dump\n");
    ASSERT_EQ(first.dumps.size(), 1u);
    const Json main = first.dumps[0];
    // The pointer rests on "Credits" while the focus shows and moves.
    auto r = run(toMenu(KEYS) + moveTo(main, "Credits") + "frames 1\ndump\nkey Up\ndump\nkey Down\nframes 30\ndump\n" +
                 moveTo(main, "Play") + "frames 1\ndump\n");
    ASSERT_EQ(r.dumps.size(), 4u);
    EXPECT_EQ(lit(r.dumps[0], "#FF3366"), std::vector<std::string>{"Credits"});
    EXPECT_EQ(r.dumps[0]["cursor"], "button");
    EXPECT_EQ(lit(r.dumps[1], "#FF3366"), std::vector<std::string>{"Play"})
        << "the resting pointer lights nothing while the focus shows";
    // The pointer still lies on "Credits", yet the cursor is plain: a resting pointer loses its
    // hand as well as its light.
    EXPECT_EQ(r.dumps[1]["cursor"], "auto");
    // Thirty frames on, the resting pointer has not taken the light back; it takes a movement to
    // do that.
    EXPECT_EQ(lit(r.dumps[2], "#FF3366"), std::vector<std::string>{"Daily level"});
    // The pointer moves: the focus hides and the pointer's hover is back.
    EXPECT_FALSE(focusOf(r.dumps[3])["shown"].get<bool>());
    // The focus was last on "Daily level", so a lit "Play" can only be the pointer's doing.
    EXPECT_EQ(lit(r.dumps[3], "#FF3366"), std::vector<std::string>{"Play"});
    EXPECT_TRUE(focused(r.dumps[3]).empty());
}

TEST_F(Focus, BackAndStartLeavePagesAsEscapeDoes) {
    const std::string toSelect = toMenu(KEYS) + "key Down\nkey Down\nkey Down\nkey Enter\nframes 31\n";
    for (const char* button : {"b", "start"}) {
        SCOPED_TRACE(button);
        // The first tap goes from the level select to the main page, the second is made on the
        // main page and must change nothing.
        auto r = run(toSelect + Hands::tap(button) + "frames 31\ndump\n" + Hands::tap(button) + "frames 31\ndump\n");
        ASSERT_EQ(r.dumps.size(), 2u);
        EXPECT_EQ(r.dumps[0]["menu"]["page"], "main");
        EXPECT_EQ(focusOf(r.dumps[0])["on"], "Play") << "the shown focus starts afresh on the new page";
        EXPECT_EQ(r.dumps[1]["scene"], "Menu") << "the main page is the last: the intro is a developer's";
        EXPECT_EQ(r.dumps[1]["menu"]["page"], "main");
    }
}

TEST_F(Focus, TheRightClickMenuHoldsTheKeysWhileOpen) {
    // Had Down and Enter reached the page behind, they would have shown the focus on "Play" and
    // chosen it.
    auto r = run(toMenu(KEYS) + "rightclick 60 50\nframes 1\nkey Down\nkey Enter\ndump\nkey Escape\nkey Down\ndump\n");
    ASSERT_EQ(r.dumps.size(), 2u);
    EXPECT_FALSE(focusOf(r.dumps[0])["shown"].get<bool>());
    EXPECT_EQ(r.dumps[0]["scene"], "Menu");
    // "Play" and not "Daily level" also tells that this Down was the first push the page received.
    EXPECT_EQ(focusOf(r.dumps[1])["on"], "Play") << "Escape closed the menu, and the keys are the focus's again";
}

TEST_F(Focus, PanelNextLevelByKeysAndByPad) {
    heartless(3);
    for (const Hands& h : {KEYS, PAD}) {
        SCOPED_TRACE(h.name);
        auto r = run(std::string(TO_PANEL) + "dump\n" + h.push("Down") + "dump\n" + h.choose() + "frames 1\ndump\n",
                     {"--level", "0"});
        ASSERT_EQ(r.dumps.size(), 3u);
        // Everything after this depends on the panel being up, hence an ASSERT.
        ASSERT_TRUE(r.dumps[0]["level"]["clickThrough"].get<bool>());
        EXPECT_EQ(r.dumps[1]["scene"], "Level");
        EXPECT_EQ(r.dumps[1]["level"]["id"], 0) << "the first push only shows the focus";
        EXPECT_EQ(focused(r.dumps[1]), std::vector<std::string>{"Next level"});
        EXPECT_EQ(lit(r.dumps[1], "#202020"), std::vector<std::string>{"Next level"}) << "the panel's hover is BLACK";
        EXPECT_EQ(r.dumps[2]["level"]["id"], 1);
    }
}

TEST_F(Focus, PanelKeysOtherThanTheFocussAreStillAnyKey) {
    heartless(3);
    struct Case {
        std::string keys;
        const char* scene;
        // The level expected afterwards, or -1 where the scene is not a level and has no id to
        // compare.
        int id;
    };
    const Case cases[] = {
        {"key Enter\n", "Level", 1},                      // no focus shown: Enter is any key
        {"key X\n", "Level", 1},                          // any key
        {"key Down\nkey Left\nkey Enter\n", "Level", 0},  // the focus on "Retry"
        {"key Down\nkey Down\nkey Space\n", "Menu", -1},  // the focus on "Main menu"
        {"key Down\nkey R\n", "Level", 0},                // R still restarts
        {Hands::tap("b"), "Menu", -1},
        {Hands::tap("start"), "Menu", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        auto r = run(std::string(TO_PANEL) + c.keys + "frames 1\ndump\n", {"--level", "0"});
        ASSERT_EQ(r.dumps.size(), 1u);
        EXPECT_EQ(r.dumps[0]["scene"], c.scene);
        if (c.id >= 0) {
            EXPECT_EQ(r.dumps[0]["level"]["id"], c.id);
            // Level 0 was already running, so its id alone would also match if the keys had done
            // nothing; a time of 0 shows that it was started again.
            EXPECT_EQ(r.dumps[0]["level"]["time"], 0) << "a new level";
        }
    }
}

TEST_F(Focus, OnADevelopersRunTheArrowsAcrossJumpAndTheLettersMoveTheFocus) {
    heartless(3);
    // The file: address is what makes this a developer's run. It starts on level 1 so that Left
    // has an earlier level to jump to.
    const std::vector<std::string> local{"--level", "1", "--load-address", "file:///game/vessamire.html"};
    auto jump = run(std::string(TO_PANEL) + "key Down\nkey Left\nframes 1\ndump\n", local);
    ASSERT_EQ(jump.dumps.size(), 1u);
    // With the focus shown, Left would otherwise have moved it to "Retry" and stayed on level 1.
    EXPECT_EQ(jump.dumps[0]["level"]["id"], 0);
    auto letters = run(std::string(TO_PANEL) + "key Down\nkey A\ndump\nkey Enter\nframes 1\ndump\n", local);
    ASSERT_EQ(letters.dumps.size(), 2u);
    EXPECT_EQ(focusOf(letters.dumps[0])["on"], "Retry");
    // Level 1 at time 0 means "Retry" was chosen; "Next level" would have given 2.
    EXPECT_EQ(letters.dumps[1]["level"]["id"], 1);
    EXPECT_EQ(letters.dumps[1]["level"]["time"], 0);
}

TEST_F(Focus, TheWholeGameFromTheIntroToTheClosingCardByKeysAloneAndByPadAlone) {
    heartless(3);
    for (const Hands& h : {KEYS, PAD}) {
        SCOPED_TRACE(h.name);
        std::string script = toMenu(h) + h.push("Down") + h.choose();
        // One round per level: dump it as it opens, wait for its panel, show the focus on "Next
        // level" and choose it. The third round's choice leads past the last level.
        for (int i = 0; i < 3; ++i) script += std::string("frames 1\ndump\n") + TO_PANEL + h.push("Down") + h.choose();
        script += "frames 1\ndump\n" + h.any() + "frames 1\ndump\n";
        auto r = run(script);
        // Three levels, the closing card and the menu after it.
        ASSERT_EQ(r.dumps.size(), 5u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(r.dumps[i]["scene"], "Level");
            EXPECT_EQ(r.dumps[i]["level"]["id"], i);
        }
        EXPECT_EQ(r.dumps[3]["level"]["id"], 3) << "past the last level: the closing card";
        // The closing card stores this word where a level would store its hash, and the menu then
        // offers "Play again".
        EXPECT_EQ(r.dumps[3]["stores"]["vessamire"]["lastPlayed"], "gameover");
        EXPECT_EQ(r.dumps[4]["scene"], "Menu");
        EXPECT_NE(button(r.dumps[4], "Play again"), nullptr);
        // Three records need three different hashes, which the shifted cogs of heartless()
        // provide.
        EXPECT_EQ(r.dumps[4]["stores"]["vessamire"]["levels"].size(), 3u) << "every level was solved";
    }
}

TEST_F(Focus, KeysAndThePadPassTheStoryWhereverThePointerRests) {
    heartless(1);
    for (const Hands& h : {KEYS, PAD}) {
        SCOPED_TRACE(h.name);
        // The story goes in after the other files, and the run below calls GameFiles::run by its
        // full name, so it bypasses any run() of the classes in between.
        write();
        putStory("A line of story\n");
        // The pointer starts at (0, 0), on the menu button: a click there would be the button's.
        auto r = GameFiles::run("frames 3\ndump\n" + h.any() + "frames 1\ndump\n", {"--level", "0"});
        ASSERT_EQ(r.dumps.size(), 2u);
        EXPECT_TRUE(r.dumps[0]["level"]["storyUp"].get<bool>());
        // Proves that the pointer really is over the button while the story is up, without which
        // the test would show nothing.
        EXPECT_EQ(r.dumps[0]["cursor"], "button");
        // Still in the level: the press dismissed the story and did not work the menu button under
        // the pointer.
        EXPECT_EQ(r.dumps[1]["scene"], "Level");
        EXPECT_FALSE(r.dumps[1]["level"]["storyUp"].get<bool>());
    }
}

}  // namespace
}  // namespace vessamire::testing
