// A scene with every icon, a hovered and a disabled button and a shown tooltip,
// written as pictures at 1x and at the window scale for review.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

// The library's own code is not ours to keep warning-free.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#pragma GCC diagnostic pop

#include "assets/library.h"
#include "test_game.h"

namespace vessamire::testing {
namespace {

bool writePng(const Bitmap& b, int scale, const std::string& path) {
    const int w = b.width() * scale, h = b.height() * scale;
    std::vector<unsigned char> rgba(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Pixel p = b.get(x / scale, y / scale);
            unsigned char* o = &rgba[(static_cast<size_t>(y) * w + x) * 4];
            o[0] = (p >> 16) & 0xFF;
            o[1] = (p >> 8) & 0xFF;
            o[2] = p & 0xFF;
            o[3] = 0xFF;
        }
    return stbi_write_png(path.c_str(), w, h, 4, rgba.data(), w * 4) != 0;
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
