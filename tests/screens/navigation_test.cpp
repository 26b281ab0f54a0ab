// The main menu's pages, pans, back rules, play entry and links, through the game binary.
#include "screens/menu_run.h"

namespace vessamire::testing {
namespace {

// Walks through the menu with scripts that are replayed from the first frame. A first run dumps
// the scene, clickOn() or clickIcon() turns a button in that dump into a pointer position, and a
// second run repeats the script and adds the click. This works only while both runs share the same
// options, saved data and frame counts, as a moving camera shifts the buttons on the screen. The
// main page sits at camera 0, 0, the level select one screen to the right and the credits one
// screen down; a pan between them takes 30 frames, during which the page reads "moving".
class Navigation : public MenuRun {
protected:
    // The menu as first built, at rest: where its entries are.
    nlohmann::json mainPage(std::vector<std::string> extra = {}) {
        // 31 frames outlast the 30-frame cross-fade. A missing dump is reported and gives a null
        // value.
        auto r = run(std::string(TO_MENU) + "frames 31\ndump\n", extra);
        EXPECT_EQ(r.dumps.size(), 1u);
        return r.dumps.empty() ? nlohmann::json() : r.dumps[0];
    }
};

TEST_F(Navigation, TourFromTheIntroThroughTheLevelSelectALevelAndTheCredits) {
    // The first 31 frames cover the intro's fade-in, which would swallow the key; the last 31 let
    // the menu's cross-fade end.
    const std::string toMenu = "frames 31\nkey Space\nuntil scene Menu 200\nframes 31\n";
    auto first = run(toMenu + "dump\n");
    ASSERT_EQ(first.dumps.size(), 1u);
    const auto main = first.dumps[0];
    EXPECT_EQ(main["scene"], "Menu");
    EXPECT_EQ(main["menu"]["page"], "main");
    EXPECT_EQ(main["camera"], nlohmann::json::array({0, 0}));

    auto select = run(toMenu + clickOn(main, "Level Select") + "frames 30\ndump\n");
    ASSERT_EQ(select.dumps.size(), 1u);
    const auto ls = select.dumps[0];
    EXPECT_EQ(ls["menu"]["page"], "levelSelect");
    EXPECT_EQ(ls["camera"], nlohmann::json::array({120, 0}));
    for (const char* n : {"1", "2", "3", "4"}) EXPECT_EQ(countCaption(ls, n), 1) << n;
    EXPECT_EQ(countCaption(ls, "5"), 0) << "the end game has no button";
    EXPECT_FALSE((*icon(ls, "MENU"))["disabled"].get<bool>());
    EXPECT_TRUE((*icon(ls, "MENU"))["visible"].get<bool>());

    const std::string toLevel = toMenu + clickOn(main, "Level Select") + "frames 30\n" + clickOn(ls, "2");
    // The two dumps show the level just started and the menu one frame after Escape has left it.
    auto level = run(toLevel + "dump\nkey Escape\nframes 1\ndump\n");
    ASSERT_EQ(level.dumps.size(), 2u);
    EXPECT_EQ(level.dumps[0]["scene"], "Level");
    EXPECT_EQ(level.dumps[0]["level"]["id"], 1);
    const auto back = level.dumps[1];
    EXPECT_EQ(back["scene"], "Menu");
    EXPECT_EQ(back["menu"]["page"], "main");
    EXPECT_NE(button(back, "Resume"), nullptr) << "the level just left is the one to resume";

    // Has to go on from toLevel: a level already played turns the first entry into Resume, and
    // back holds the positions of that menu. They were read a frame after Escape but are clicked
    // only after 31, so the entries must not move in between.
    const std::string toCredits = toLevel + "key Escape\nframes 31\n" + clickOn(back, "Credits") + "frames 30\n";
    auto credits = run(toCredits + "dump\n");
    ASSERT_EQ(credits.dumps.size(), 1u);
    const auto cr = credits.dumps[0];
    EXPECT_EQ(cr["menu"]["page"], "credits");
    EXPECT_EQ(cr["camera"], nlohmann::json::array({0, 100}));
    EXPECT_TRUE(cr["menu"]["creditMode"].get<bool>());
    const auto* b2 = button(cr, "Back to menu");
    ASSERT_NE(b2, nullptr);
    // The credits page reaches from y 100 to 199, so the button's top is 14 pixels above its lower
    // edge: 186 in the scene, 86 on the screen.
    EXPECT_EQ((*b2)["y"], 2 * 100 - 14);

    auto home = run(toCredits + clickOn(cr, "Back to menu") + "frames 30\ndump\n");
    ASSERT_EQ(home.dumps.size(), 1u);
    EXPECT_EQ(home.dumps[0]["menu"]["page"], "main");
    EXPECT_EQ(home.dumps[0]["camera"], nlohmann::json::array({0, 0}));
    EXPECT_FALSE(home.dumps[0]["menu"]["creditMode"].get<bool>());
    // On the main page the back icon stays among the buttons, disabled and hidden, so its state is
    // checked and not its absence.
    EXPECT_TRUE((*icon(home.dumps[0], "MENU"))["disabled"].get<bool>());
    EXPECT_FALSE((*icon(home.dumps[0], "MENU"))["visible"].get<bool>());
}

// Resume needs the stored hash of a level that is in the pack and not hidden, and it starts that
// level. The word "gameover" gives Play again. The other rows show Play, and like Play again they
// start level 0.
TEST_F(Navigation, PlayEntryCaptionFollowsTheLastLevelPlayed) {
    struct Case {
        const char* name;
        nlohmann::json lastPlayed;  // null: not stored
        const char* caption;
        int starts;
    };
    const Case cases[] = {
        {"no saved progress", nullptr, "Play", 0},
        {"a level begun", pack.hash(2), "Resume", 2},
        {"after the closing card", "gameover", "Play again", 0},
        {"the hidden final level", pack.hash(4), "Play", 0},
        {"a hash of no level here", "0123456789abcdef0123456789abcdef", "Play", 0},
        {"not a text", 7, "Play", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case from an empty store, or the null row could see a value left in the
        // fixture.
        saved = nlohmann::json::object();
        if (!c.lastPlayed.is_null()) saved["lastPlayed"] = c.lastPlayed;
        const auto main = mainPage();
        ASSERT_NE(button(main, c.caption), nullptr);
        auto r = run(std::string(TO_MENU) + "frames 31\n" + clickOn(main, c.caption) + "dump\n");
        ASSERT_EQ(r.dumps.size(), 1u);
        EXPECT_EQ(r.dumps[0]["scene"], "Level");
        EXPECT_EQ(r.dumps[0]["level"]["id"], c.starts);
        EXPECT_EQ(r.dumps[0]["level"]["mode"], "normal");
    }
}

TEST_F(Navigation, EntriesAreSpreadEvenlyUnderTheTitle) {
    struct Case {
        const char* window;
        int w, h;
    };
    for (const Case& c : {Case{"720x600", 120, 100}, Case{"800x480", 200, 120}}) {
        SCOPED_TRACE(c.window);
        const auto d = mainPage({"--window", c.window});
        const auto* title = text(d, "Vessamire");
        ASSERT_NE(title, nullptr);
        EXPECT_EQ((*title)["y"], 0);
        EXPECT_EQ((*title)["layer"], -12);
        std::vector<const nlohmann::json*> col;
        // The captions of a desktop run without saved progress, from top to bottom; the sums below
        // count on that order.
        for (const char* e : {"Play", "Daily level", "Level Select", "Credits", "Get mobile version"}) {
            col.push_back(button(d, e));
            ASSERT_NE(col.back(), nullptr) << e;
            EXPECT_DOUBLE_EQ((*col.back())["x"].get<double>(), (c.w - (*col.back())["w"].get<double>()) / 2) << e;
        }
        // Equal gaps above and between the entries; below, the same up to what truncation left.
        const int h = (*col[0])["h"];
        // The distance from top to top less one button's height. The first button's height stands
        // for all of them.
        const int gap = (*col[1])["y"].get<int>() - (*col[0])["y"].get<int>() - h;
        EXPECT_GE(gap, 0);
        EXPECT_EQ((*col[0])["y"].get<int>(), d["menu"]["titleHeight"].get<int>() + gap);
        for (size_t i = 1; i < col.size(); ++i)
            EXPECT_EQ((*col[i])["y"].get<int>() - (*col[i - 1])["y"].get<int>(), gap + h) << i;
        const int below = c.h - ((*col.back())["y"].get<int>() + h);
        EXPECT_GE(below, gap);
        // The room the gaps share is divided among one more gap than there are entries.
        EXPECT_LE(below - gap, static_cast<int>(col.size()));
    }
}

TEST_F(Navigation, EscapeOnTheMainPageGoesToTheIntroOnlyOnALocalRun) {
    // Without a load address Escape does nothing on the main page: no scene change, no pan and no
    // sound.
    auto remote = run(std::string(TO_MENU) + "frames 31\nkey Escape\nframes 2\ndump\n");
    ASSERT_EQ(remote.dumps.size(), 1u);
    EXPECT_EQ(remote.dumps[0]["scene"], "Menu");
    EXPECT_EQ(remote.dumps[0]["menu"]["page"], "main");
    EXPECT_FALSE(remote.dumps[0]["menu"]["tweenRunning"].get<bool>());
    EXPECT_TRUE(remote.dumps[0]["sound"]["rotateChannel"].is_null()) << "no page-change sound";

    // The file: address makes this a local run. The key command runs the frame that reads it, and
    // the scene has changed by its end, so the dump needs no further frames.
    auto local = run(std::string(TO_MENU) + "frames 31\nkey Escape\ndump\n", {"--load-address", "file:///games/v"});
    ASSERT_EQ(local.dumps.size(), 1u);
    EXPECT_EQ(local.dumps[0]["scene"], "Intro");
    EXPECT_FALSE(local.dumps[0]["intro"]["outro"].get<bool>());
    EXPECT_FALSE(local.dumps[0]["sound"]["rotateChannel"].is_null()) << "the page-change sound plays";
}

TEST_F(Navigation, EscapeAndTheBackIconReturnFromEitherPage) {
    const auto main = mainPage();
    for (const char* entry : {"Level Select", "Credits"}) {
        SCOPED_TRACE(entry);
        const std::string there = std::string(TO_MENU) + "frames 31\n" + clickOn(main, entry) + "frames 30\n";
        // The key's own frame only reads Escape. The pan begins with the next one, so it's still
        // moving after 29 frames and done after 30.
        auto r = run(there + "dump\nkey Escape\nframes 29\ndump\nframes 1\ndump\n");
        ASSERT_EQ(r.dumps.size(), 3u);
        EXPECT_EQ(r.dumps[1]["menu"]["page"], "moving");
        EXPECT_EQ(r.dumps[2]["menu"]["page"], "main");
        EXPECT_EQ(r.dumps[2]["camera"], nlohmann::json::array({0, 0}));
        EXPECT_EQ(r.dumps[2]["scene"], "Menu");

        // The icon is looked up in the dump of the page itself, where it is in use; the replay
        // stops at the same frame before clicking.
        auto byIcon = run(there + clickIcon(r.dumps[0], "MENU") + "frames 30\ndump\n");
        ASSERT_EQ(byIcon.dumps.size(), 1u);
        EXPECT_EQ(byIcon.dumps[0]["menu"]["page"], "main");
    }
}

TEST_F(Navigation, ALaterEntryCancelsThePanAndLandsOnItsPage) {
    const auto main = mainPage();
    // Stops 8 frames into a 30-frame pan. The look and the click share this script, so the camera
    // stands at the same point in both.
    const std::string start = std::string(TO_MENU) + "frames 31\n" + clickOn(main, "Level Select") + "frames 8\n";
    auto mid = run(start + "dump\n");
    ASSERT_EQ(mid.dumps.size(), 1u);
    const double stopX = mid.dumps[0]["camera"][0];
    // At exactly 0 or 120 no pan would be under way, and the rest of the test would say nothing
    // about cancelling one.
    ASSERT_GT(stopX, 0);
    ASSERT_LT(stopX, 120);
    EXPECT_EQ(mid.dumps[0]["menu"]["page"], "moving");

    // "Credits" has slid left with the page; it is still under the pointer there.
    auto r = run(start + clickOn(mid.dumps[0], "Credits") + "frames 40\ndump\n");
    ASSERT_EQ(r.dumps.size(), 1u);
    const auto& d = r.dumps[0];
    EXPECT_EQ(d["menu"]["page"], "credits");
    EXPECT_TRUE(d["menu"]["creditMode"].get<bool>());
    EXPECT_EQ(d["camera"][1], 100);
    // The new pan brings x home as well, so the credits are not cut off.
    EXPECT_EQ(d["camera"], nlohmann::json::array({0, 100}));

    // Back from the level select, then Credits while the camera still slides home.
    const std::string away = std::string(TO_MENU) + "frames 31\n" + clickOn(main, "Level Select") + "frames 31\n";
    // The same clash the other way round: the camera is on its way home along x when Credits is
    // clicked.
    auto sliding = run(away + "key Escape\nframes 8\ndump\n");
    ASSERT_EQ(sliding.dumps.size(), 1u);
    ASSERT_GT(sliding.dumps[0]["camera"][0].get<double>(), 0);
    // The new pan goes down and has to finish the move along x as well, or the credits would end
    // up shifted sideways.
    auto credits = run(away + "key Escape\nframes 8\n" + clickOn(sliding.dumps[0], "Credits") + "frames 40\ndump\n");
    ASSERT_EQ(credits.dumps.size(), 1u);
    EXPECT_EQ(credits.dumps[0]["menu"]["page"], "credits");
    EXPECT_EQ(credits.dumps[0]["camera"], nlohmann::json::array({0, 100}));

    // And Level Select during a pan to the credits lands on the level select.
    auto select = run(start + clickOn(mid.dumps[0], "Credits") + "frames 8\ndump\n");
    ASSERT_EQ(select.dumps.size(), 1u);
    // Two cancelled pans in a row. Each click uses the dump taken at its own moment, because the
    // camera has moved the entries on the screen in between.
    auto there = run(start + clickOn(mid.dumps[0], "Credits") + "frames 8\n" + clickOn(select.dumps[0], "Level Select") +
                     "frames 40\ndump\n");
    ASSERT_EQ(there.dumps.size(), 1u);
    EXPECT_EQ(there.dumps[0]["camera"], nlohmann::json::array({120, 0}));

    // back() always brings both coordinates home.
    auto home = run(start + clickOn(mid.dumps[0], "Credits") + "frames 40\nkey Escape\nframes 30\ndump\n");
    ASSERT_EQ(home.dumps.size(), 1u);
    // Credits was reached by a cancelled pan here, so going back also shows that no part of the
    // first pan's x is left over.
    EXPECT_EQ(home.dumps[0]["camera"], nlohmann::json::array({0, 0}));
}

TEST_F(Navigation, LevelSelectAgainBeforeThePanBackEndsKeepsItsButtonsOnce) {
    const auto main = mainPage();
    const std::string there = std::string(TO_MENU) + "frames 31\n" + clickOn(main, "Level Select") + "frames 30\n";
    // Ten frames into the pan back, the moment at which the next script clicks.
    auto r0 = run(there + "key Escape\nframes 10\ndump\n");
    ASSERT_EQ(r0.dumps.size(), 1u);
    EXPECT_EQ(r0.dumps[0]["menu"]["page"], "moving");
    EXPECT_EQ(countCaption(r0.dumps[0], "1"), 1) << "still in the scene during the pan back";

    // The click comes while the pan that ends by removing the buttons is still running. Cancelling
    // it must prevent that removal, and entering the page again must not add a second set; after
    // 40 frames either would show in the counts.
    const std::string again = there + "key Escape\nframes 10\n" + clickOn(r0.dumps[0], "Level Select");
    auto r = run(again + "frames 40\ndump\n");
    ASSERT_EQ(r.dumps.size(), 1u);
    const auto& d = r.dumps[0];
    EXPECT_EQ(d["menu"]["page"], "levelSelect");
    for (const char* n : {"1", "2", "3", "4"}) EXPECT_EQ(countCaption(d, n), 1) << n;

    // A pan back that runs to its end takes them out.
    auto out = run(again + "frames 40\nkey Escape\nframes 29\ndump\nframes 1\ndump\n");
    ASSERT_EQ(out.dumps.size(), 2u);
    // 29 frames after the key the pan is one frame short of its end, so the button is still there;
    // the next frame takes it out.
    EXPECT_EQ(countCaption(out.dumps[0], "1"), 1);
    EXPECT_EQ(countCaption(out.dumps[1], "1"), 0);
}

TEST_F(Navigation, GoingBackDuringThePanToTheCreditsLeavesTheRollOff) {
    const auto main = mainPage();
    // Escape comes 10 frames into the 30-frame pan, before the credits are reached. The 100 frames
    // after it are more than the timer's 60, so a roll started by the cancelled pan would show in
    // the dump.
    auto r = run(std::string(TO_MENU) + "frames 31\n" + clickOn(main, "Credits") +
                 "frames 10\nkey Escape\nframes 100\ndump\n");
    ASSERT_EQ(r.dumps.size(), 1u);
    const auto& d = r.dumps[0];
    EXPECT_FALSE(d["menu"]["creditMode"].get<bool>());
    EXPECT_EQ(d["menu"]["creditTimer"], 60) << "the roll did not advance";
    EXPECT_EQ(d["menu"]["page"], "main");
    // alphaOf() gives -1 for a text that isn't in the scene, so 0 means the credit is there but
    // invisible.
    EXPECT_EQ(alphaOf(d, "Developed with"), 0);
}

TEST_F(Navigation, BackKeyGoesBackOnASubPageAndIsLeftAloneDuringThePanBack) {
    const auto main = mainPage();
    const std::string there = std::string(TO_MENU) + "frames 31\n" + clickOn(main, "Level Select") + "frames 30\n";
    // The first BACK starts the pan back and the second falls inside it. The local address makes
    // the check stricter, since there a step back from the main page can open the intro.
    auto r = run(there + "key BACK\nframes 5\ndump\nkey BACK\nframes 30\ndump\n",
                 {"--load-address", "file:///games/v"});
    ASSERT_EQ(r.dumps.size(), 2u);
    EXPECT_EQ(r.dumps[0]["menu"]["page"], "moving");
    // The back icon is already disabled, so BACK belongs to the host even on a local run.
    EXPECT_EQ(r.dumps[1]["scene"], "Menu");
    EXPECT_EQ(r.dumps[1]["menu"]["page"], "main");
}

TEST_F(Navigation, PageChangesTurnTheCogAndPlayTheTurningSound) {
    const auto main = mainPage();
    const std::string there = std::string(TO_MENU) + "frames 31\n" + clickOn(main, "Level Select");
    // A click runs 2 frames, so the first two dumps come 16 and 32 frames into the turn: 180 * 16
    // / 32 = 90 degrees, then the reset. The extra 10 frames keep the first turn apart from the
    // one Escape starts.
    auto r = run(there + "frames 14\ndump\nframes 16\ndump\nframes 10\nkey Escape\nframes 16\ndump\nframes 20\ndump\n");
    ASSERT_EQ(r.dumps.size(), 4u);
    // 180 degrees over 32 frames, clockwise (the angle falls) going to a page.
    EXPECT_NEAR(r.dumps[0]["menu"]["cogAngle"].get<double>(), -90, 1e-9);
    EXPECT_EQ(r.dumps[1]["menu"]["cogAngle"], 0) << "set back once the turn ends";
    EXPECT_NEAR(r.dumps[0]["sound"]["v"].get<double>(), 2 - 0.04 * 16, 1e-9);
    EXPECT_FALSE(r.dumps[0]["sound"]["rotateChannel"].is_null());
    // Going back turns it the other way (Escape is read in the frame's update, so it starts a frame later).
    EXPECT_NEAR(r.dumps[2]["menu"]["cogAngle"].get<double>(), 90, 1e-9);
    EXPECT_EQ(r.dumps[3]["menu"]["cogAngle"], 0);
}

TEST_F(Navigation, TheMenuCrossFadesFromTheLastPicture) {
    // The middle dump should read 1 - 0.7071, about 0.293. A straight fade would give 0.5 there,
    // so the value checks the curve and not only the length.
    auto r = run(std::string(TO_MENU) + "dump\nframes 15\ndump\nframes 15\ndump\n");
    ASSERT_EQ(r.dumps.size(), 3u);
    EXPECT_EQ(r.dumps[0]["menu"]["snapshotAlpha"], 1);
    // Sine-out over 30 frames: half-way it has faded by sin(45 degrees).
    EXPECT_NEAR(r.dumps[1]["menu"]["snapshotAlpha"].get<double>(), 1 - std::sin(M_PI / 4), 1e-9);
    EXPECT_EQ(r.dumps[2]["menu"]["snapshotAlpha"], 0);
}

// With no site of the maker's set, no entry leads to one, and the others close up.
TEST_F(Navigation, NoSiteNoSiteEntry) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--site-url", ""}, {"--site-url", "", "--manufacturer", "Android Linux"}}) {
        // The trace shows 2 for the desktop run and 4 for the touch run.
        SCOPED_TRACE(args.size());
        // run() puts its own --site-url in front of these arguments, so this counts on the later
        // one taking effect.
        const auto d = mainPage(args);
        EXPECT_EQ(button(d, "Get mobile version"), nullptr);
        EXPECT_EQ(button(d, "More games"), nullptr);
        for (const char* e : {"Play", "Daily level", "Level Select", "Credits"}) ASSERT_NE(button(d, e), nullptr) << e;
        // Measured from top to top, so it includes a button's height; that is why the last check
        // compares it with the height and not with 0.
        const int gap = (*button(d, "Daily level"))["y"].get<int>() - (*button(d, "Play"))["y"].get<int>();
        EXPECT_EQ((*button(d, "Level Select"))["y"].get<int>() - (*button(d, "Daily level"))["y"].get<int>(), gap);
        EXPECT_EQ((*button(d, "Credits"))["y"].get<int>() - (*button(d, "Level Select"))["y"].get<int>(), gap);
        EXPECT_GT(gap, (*button(d, "Play"))["h"].get<int>()) << "four entries spread over the room of five";
    }
}

TEST_F(Navigation, LinksAndIconsByPlatform) {
    struct Case {
        std::vector<std::string> args;
        const char* link;
        const char* url;
        bool muteIcons;
        int padding;
    };
    const Case cases[] = {
        {{}, "Get mobile version", "https://site.test/games/vessamire/mobile.php", true, 1},
        {{"--window", "800x480"}, "Get mobile version", "https://site.test/games/vessamire/mobile.php", true, 5},
        {{"--manufacturer", "Android Linux"}, "More games", "https://site.test/games/android/?from=vessamire", false, 2},
        {{"--manufacturer", "Apple iOS", "--window", "480x320"}, "More games",
         "https://site.test/games/ios/?from=vessamire", false, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link + std::string(" ") + std::to_string(c.padding));
        const auto main = mainPage(c.args);
        ASSERT_NE(button(main, c.link), nullptr);
        EXPECT_EQ(main["menu"]["buttonPadding"], c.padding);
        EXPECT_EQ(icon(main, "AUDIO") != nullptr, c.muteIcons);
        EXPECT_EQ(icon(main, "AUDIO_MUTE") != nullptr, c.muteIcons);
        const auto* back = icon(main, "MENU");
        ASSERT_NE(back, nullptr);
        EXPECT_EQ((*back)["x"], 0);
        // A 9-pixel icon with the padding on both sides: 9 + 2 * 1 = 11 in the first row, 9 + 2 *
        // 5 = 19 in the second.
        EXPECT_EQ((*back)["w"].get<int>(), 9 + 2 * c.padding);
        EXPECT_EQ((*back)["layer"], -17);
        if (c.muteIcons) {
            EXPECT_EQ((*icon(main, "AUDIO"))["x"], (*back)["w"]);
            // Both sound icons start where the back icon ends, one over the other; only the upper
            // one's visibility changes with the switch.
            EXPECT_EQ((*icon(main, "AUDIO_MUTE"))["x"], (*back)["w"]);
            EXPECT_FALSE((*icon(main, "AUDIO_MUTE"))["visible"].get<bool>()) << "not muted";
        }

        // A tap in touch mode acts on the lift; the press alone does nothing there.
        const bool touch = !c.muteIcons;
        std::string tap = clickOn(main, c.link);
        if (touch) {
            // clickOn() returns a line "click x y". It's taken apart here so that the same point
            // can be used for a press and a lift, each followed by a frame.
            std::istringstream in(tap);
            std::string verb, x, y;
            in >> verb >> x >> y;
            tap = "touch down " + x + " " + y + "\nframes 1\ntouch up\nframes 1\n";
        }
        // Needs the same options as the mainPage() call above, or the point would miss the entry.
        auto r = run(std::string(TO_MENU) + "frames 31\n" + tap + "frames 2\ndump\n", c.args);
        ASSERT_EQ(r.dumps.size(), 1u);
        // Comparing the whole list also shows that one tap opens the address once: a second entry
        // would fail here.
        EXPECT_EQ(r.dumps[0]["host"]["openedUrls"], nlohmann::json::array({c.url}));
        EXPECT_EQ(r.dumps[0]["scene"], "Menu") << "a link leaves the menu where it is";
        EXPECT_EQ(r.dumps[0]["menu"]["page"], "main");
    }
}

TEST_F(Navigation, MuteIconsShowTheStoredSwitchAndFlipIt) {
    // run() writes this to the audio store before the game starts, so the menu is built with the
    // switch already on.
    sound["mute"] = true;
    const auto main = mainPage();
    const auto* overlay = icon(main, "AUDIO_MUTE");
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE((*overlay)["visible"].get<bool>());
    EXPECT_EQ((*overlay)["tint"], "#FF3366");
    // The lower number is nearer the viewer: -16 lies over the mute icon's -15.
    EXPECT_EQ((*overlay)["layer"], -16);
    EXPECT_EQ((*icon(main, "AUDIO"))["layer"], -15);
    EXPECT_FALSE(main["sound"]["musicPlaying"].get<bool>()) << "muted: the menu starts no music";

    // The overlay has no callback, so the click reaches the mute icon beneath.
    const auto* mute = icon(main, "AUDIO");
    // Three pixels in from the icon's left edge is a point that both icons cover.
    std::string at = std::to_string((*mute)["x"].get<int>() + 3) + " 3";
    auto r = run(std::string(TO_MENU) + "frames 31\nclick " + at + "\nframes 1\ndump\n");
    ASSERT_EQ(r.dumps.size(), 1u);
    EXPECT_FALSE(r.dumps[0]["sound"]["mute"].get<bool>());
    EXPECT_FALSE((*icon(r.dumps[0], "AUDIO_MUTE"))["visible"].get<bool>());
    // The menu started no music while muted, so turning the switch off has to start it.
    EXPECT_TRUE(r.dumps[0]["sound"]["musicPlaying"].get<bool>());
}

}  // namespace
}  // namespace vessamire::testing
