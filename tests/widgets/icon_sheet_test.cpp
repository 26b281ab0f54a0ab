// A scene with every icon, a hovered and a disabled button and a shown tooltip,
// written as pictures at 1x and at the window scale for review.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>


#include "content/library.h"
#include "assets/png.h"
#include "test_game.h"

namespace vessamire::testing {
namespace {

bool writePng(const Bitmap& b, int scale, const std::string& path) {
    return assets::writePng(path, b.width(), b.height(), b.data(), scale);
}

const ButtonIcon kIcons[] = {Button::MENU, Button::AUDIO, Button::AUDIO_MUTE, Button::RESET,
                             Button::UNDO, Button::REDO,  Button::SKIP};
const char* const kTips[] = {"Menu", "Mute", "Unmute", "Reset", "Undo", "Redo", "Skip level"};

// Icons are coloured only through the tint, so their art is white on clear.
TEST(Icons, WhiteOnTransparentWithInk) {
    for (ButtonIcon icon : kIcons) {
        const auto& pic = assets::picture(icon.name);
        int ink = 0;
        for (uint32_t p : pic.argb) {
            if ((p >> 24) == 0) continue;
            EXPECT_EQ(p, 0xFFFFFFFFu) << icon.name;
            ++ink;
        }
        EXPECT_GT(ink, 0) << icon.name;
    }
}

class IconSheet : public GameTest {};

TEST_F(IconSheet, ShotAtOneAndWindowScale) {
    start(false);
    std::vector<std::shared_ptr<Button>> row;
    int x = 1;
    for (size_t i = 0; i < std::size(kIcons); ++i) {
        const ButtonIcon icon = kIcons[i];
        if (std::string(icon.name) == "AUDIO_MUTE") {
            // Drawn in front of the speaker, exactly over it, as when muted.
            auto speaker = row.back();
            auto mute = addButton(static_cast<int>(speaker->x), 1, icon, {}, "Unmute", false, true, 1);
            mute->normalLayer = mute->hoverLayer = speaker->normalLayer - 2;
            continue;
        }
        row.push_back(addButton(x, 1, icon, [] {}, kTips[i], false, true, 1));
        x += row.back()->width;
    }
    // A second speaker, unmuted, for comparison.
    addButton(x + 4, 1, Button::AUDIO, [] {}, "Mute", false, true, 1);
    auto disabled = addButton(1, 14, Button::REDO, [] {}, "Redo", true, true, 1);
    addButton(20, 30, std::string("Play"), [] {});
    addButton(20, 42, std::string("Credits"), [] {}, "", true);
    // Hover the undo icon until its tooltip shows.
    std::shared_ptr<Button> undo;
    for (auto& b : row)
        if (b->iconName() == "UNDO") undo = b;
    ASSERT_NE(undo, nullptr);
    move(undo->x + 4, undo->y + 4);
    frames(21);
    ASSERT_TRUE(undo->tooltipShown());
    EXPECT_EQ(undo->image->color, Main::PINK);
    EXPECT_EQ(disabled->image->color, Main::GREY);

    const std::string dir = VESSAMIRE_SHOT_DIR;
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(writePng(game->screen, 1, dir + "/buttons_1x.png"));
    EXPECT_TRUE(writePng(game->screen, game->scale(), dir + "/buttons_scaled.png"));
    EXPECT_EQ(game->scale(), 4);
}

}  // namespace
}  // namespace vessamire::testing
