/*
 * Checks drawn graphics pixel by pixel: each test renders onto a small opaque black bitmap and
 * reads back chosen points. The second argument of render is the owner's place and the third the
 * camera, so a graphic lands at place plus its own x and y, less the camera. Expected points sit
 * both inside the drawn area and just outside it, which catches shifts of one pixel as well as
 * wrong colours.
 */
#include "engine/graphics.h"

#include <gtest/gtest.h>

namespace vessamire {
namespace {

constexpr Pixel kBlack = 0xFF000000;

// A sheet of 3 x 2 frames of 2x2 pixels, each frame one colour: frame n is 0xFF0000nn + 1.
std::shared_ptr<Bitmap> sheet() {
    auto b = std::make_shared<Bitmap>(6, 4, 0);
    // Frame 4, for example, has column 4 % 3 = 1 and row 4 / 3 = 1, so it fills the 2x2 block at
    // (2, 2) with 0xFF000005.
    for (int f = 0; f < 6; ++f) b->fillRect((f % 3) * 2, (f / 3) * 2, 2, 2, 0xFF000000u | static_cast<Pixel>(f + 1));
    return b;
}

TEST(SpritemapTest, FramesRunAcrossThenDownAndWrap) {
    Spritemap s(sheet(), 2, 2);
    EXPECT_EQ(s.frameCount(), 6);
    EXPECT_EQ(s.width(), 2);
    EXPECT_EQ(s.height(), 2);
    struct Case {
        int set, frame;
    };
    // Indexes wrap both ways over 6 frames: 13 gives 1, and -7 gives 5. C++'s % alone would leave
    // -7 % 6 at -1, so the negative cases need the wrap to land in 0 to 5.
    for (Case c : {Case{0, 0}, Case{2, 2}, Case{3, 3}, Case{5, 5}, Case{6, 0}, Case{13, 1}, Case{-1, 5}, Case{-7, 5}}) {
        s.setFrame(c.set);
        EXPECT_EQ(s.frame(), c.frame) << c.set;
        Bitmap b(4, 4, kBlack);
        s.render(b, {1, 1}, {0, 0});
        EXPECT_EQ(b.get(1, 1), 0xFF000000u | static_cast<Pixel>(c.frame + 1)) << c.set;
        EXPECT_EQ(b.get(2, 2), 0xFF000000u | static_cast<Pixel>(c.frame + 1)) << c.set;
        // A 2x2 frame drawn at (1, 1) ends at (2, 2); ink here would mean that a neighbouring
        // frame leaked in.
        EXPECT_EQ(b.get(3, 3), kBlack) << c.set;
    }
}

TEST(SpritemapTest, PartialFramesAtTheSheetEdgeAreNotFrames) {
    // A 5x3 sheet holds 5 / 2 = 2 whole columns and 3 / 2 = 1 whole row, so two frames.
    Spritemap s(std::make_shared<Bitmap>(5, 3, 0xFFFFFFFF), 2, 2);
    EXPECT_EQ(s.frameCount(), 2);
    Spritemap none(std::make_shared<Bitmap>(1, 1, 0xFFFFFFFF), 2, 2);
    EXPECT_EQ(none.frameCount(), 0);
    // With no frames there is nothing to wrap by, so the index must stay 0 rather than be divided
    // by a zero count.
    none.setFrame(3);
    EXPECT_EQ(none.frame(), 0);
    // Neither a null sheet nor frame sizes of 0 and -1 may crash or draw.
    Spritemap zero(nullptr, 0, -1);
    Bitmap b(2, 2, kBlack);
    zero.render(b, {0, 0}, {0, 0});
    EXPECT_EQ(b.get(0, 0), kBlack);
}

TEST(ImageTest, RenderUsesOriginAngleScaleTintAlphaAndFlip) {
    auto src = std::make_shared<Bitmap>(2, 1, 0);
    src->set(0, 0, 0xFFFFFFFF);
    src->set(1, 0, 0xFF808080);
    struct Case {
        const char* what;
        std::function<void(Image&)> setup;
        std::vector<std::pair<std::pair<int, int>, Pixel>> expect;
    };
    // In the scale case the factors are 2 * 1.5 = 3 across and 2 down, so the 2x1 picture becomes
    // 6x2: white on columns 5 to 7, grey on 8 to 10. Half alpha over black rounds 127.5 up to
    // 0x80.
    const Case cases[] = {
        {"plain", [](Image&) {}, {{{5, 5}, 0xFFFFFFFF}, {{6, 5}, 0xFF808080}, {{4, 5}, kBlack}}},
        {"origin", [](Image& i) { i.originX = 1; }, {{{4, 5}, 0xFFFFFFFF}, {{5, 5}, 0xFF808080}}},
        {"flipped", [](Image& i) { i.flipped = true; }, {{{5, 5}, 0xFF808080}, {{6, 5}, 0xFFFFFFFF}}},
        {"tint", [](Image& i) { i.color = 0xFF0000; }, {{{5, 5}, 0xFFFF0000}, {{6, 5}, 0xFF800000}}},
        {"alpha", [](Image& i) { i.alpha = 0.5; }, {{{5, 5}, 0xFF808080}, {{6, 5}, 0xFF404040}}},
        {"scale and scaleX multiply",
         [](Image& i) {
             i.scale = 2;
             i.scaleX = 1.5;
         },
         {{{5, 5}, 0xFFFFFFFF}, {{7, 5}, 0xFFFFFFFF}, {{8, 5}, 0xFF808080}, {{10, 5}, 0xFF808080}, {{11, 5}, kBlack},
          {{5, 6}, 0xFFFFFFFF}, {{5, 7}, kBlack}}},
        // Anticlockwise quarter turn: the picture's right end points up.
        {"angle", [](Image& i) { i.angle = 90; }, {{{5, 4}, 0xFFFFFFFF}, {{5, 3}, 0xFF808080}, {{6, 5}, kBlack}}},
        {"hidden", [](Image& i) { i.visible = false; }, {{{5, 5}, kBlack}}},
    };
    for (const auto& c : cases) {
        // A fresh image and a fresh bitmap for each case keep one setup from affecting the next.
        Image img(src);
        c.setup(img);
        Bitmap b(16, 16, kBlack);
        img.render(b, {5, 5}, {0, 0});
        for (auto& [pt, colour] : c.expect)
            EXPECT_EQ(b.get(pt.first, pt.second), colour) << c.what << " at " << pt.first << "," << pt.second;
    }
}

TEST(ImageTest, CentreOriginAndSourceChanges) {
    auto big = std::make_shared<Bitmap>(4, 6, 0xFFFFFFFF);
    Image img(big);
    img.centerOrigin();
    EXPECT_DOUBLE_EQ(img.originX, 2);
    EXPECT_DOUBLE_EQ(img.originY, 3);
    img.setSource(std::make_shared<Bitmap>(8, 2, 0xFFFFFFFF));
    EXPECT_EQ(img.width(), 8);  // a whole-picture clip follows the new picture
    Image part(big, {1, 1, 2, 2});
    part.setSource(std::make_shared<Bitmap>(8, 8, 0xFFFFFFFF));
    EXPECT_EQ(part.clip().w, 2);  // a part keeps its rectangle
    EXPECT_EQ(part.clip().x, 1);
    Image empty;
    Bitmap b(2, 2, kBlack);
    empty.render(b, {0, 0}, {0, 0});
    EXPECT_EQ(b.get(0, 0), kBlack);
}

TEST(CanvasAndRect, DrawAtTheirPlace) {
    Canvas c(2, 2, 0xFF00FF00);
    c.bitmap().set(1, 1, 0);
    // The canvas's own x adds to the place given to render, so its left column is at 1 + 1 = 2.
    c.x = 1;
    Bitmap b(6, 6, kBlack);
    c.render(b, {1, 1}, {0, 0});
    EXPECT_EQ(b.get(2, 1), 0xFF00FF00u);
    EXPECT_EQ(b.get(3, 2), kBlack);  // transparent pixel of the canvas
    c.alpha = 0;
    c.render(b, {3, 3}, {0, 0});
    EXPECT_EQ(b.get(4, 3), kBlack);

    RectGraphic r(3, 2, 0x0000FF, 1);
    // The camera's x of 1 moves the rectangle left: it covers columns 1 to 3 and rows 3 to 4. Its
    // colour carries no alpha byte, yet the pixels come out opaque.
    r.render(b, {2, 3}, {1, 0});
    EXPECT_EQ(b.get(1, 3), 0xFF0000FFu);
    EXPECT_EQ(b.get(3, 4), 0xFF0000FFu);
    EXPECT_EQ(b.get(4, 3), kBlack);
    EXPECT_EQ(b.get(1, 5), kBlack);
    RectGraphic half(1, 1, 0xFFFFFF, 0.5);
    half.render(b, {5, 5}, {0, 0});
    EXPECT_EQ(b.get(5, 5), 0xFF808080u);
}

TEST(GraphiclistTest, ChildrenRelativeToOwnerAndList) {
    auto a = std::make_shared<RectGraphic>(1, 1, 0xFF0000);
    auto b = std::make_shared<RectGraphic>(1, 1, 0x00FF00);
    b->x = 2;
    Graphiclist list;
    list.add(a);
    list.add(b);
    list.x = 1;
    list.setScroll(0);  // the whole list is fixed to the screen
    Bitmap bmp(8, 8, kBlack);
    // The children land at 1 + 1 = 2 and 1 + 1 + 2 = 4. If the camera's 5 were subtracted, both
    // would fall off the left edge.
    list.render(bmp, {1, 1}, {5, 5});
    EXPECT_EQ(bmp.get(2, 1), 0xFFFF0000u);
    EXPECT_EQ(bmp.get(4, 1), 0xFF00FF00u);
    b->visible = false;
    Bitmap again(8, 8, kBlack);
    list.render(again, {1, 1}, {5, 5});
    EXPECT_EQ(again.get(4, 1), kBlack);

    struct Counter : Graphic {
        int updates = 0;
        void update() override { ++updates; }
        void render(Bitmap&, Point, Point) override {}
    };
    auto on = std::make_shared<Counter>();
    on->active = true;
    // Left as constructed: a graphic is not active until told so, and the list skips it when
    // updating.
    auto off = std::make_shared<Counter>();
    list.add(on);
    list.add(off);
    list.update();
    EXPECT_EQ(on->updates, 1);
    EXPECT_EQ(off->updates, 0);
    list.removeAll();
    EXPECT_TRUE(list.children.empty());
}

}  // namespace
}  // namespace vessamire
