#pragma once
// Drawable graphics. A graphic is drawn at its entity's position plus its own
// offset, minus the camera times its scroll factor (0 keeps it fixed to the screen).
#include <memory>
#include <string>
#include <vector>

#include "engine/bitmap.h"

namespace vessamire {

struct Point {
    double x = 0, y = 0;
};

class Graphic {
public:
    virtual ~Graphic() = default;
    virtual void update() {}
    // `at` is the owner's position; `camera` the scene camera.
    virtual void render(Bitmap& target, Point at, Point camera) = 0;

    double x = 0, y = 0;  // offset from the owner
    double scrollX = 1, scrollY = 1;
    bool visible = true;
    bool active = false;  // update() is called only when active

    void setScroll(double s) { scrollX = scrollY = s; }
    // Screen position of the graphic's reference point.
    Point screenPoint(Point at, Point camera) const {
        return {at.x + x - camera.x * scrollX, at.y + y - camera.y * scrollY};
    }
};

// A bitmap (or a rectangle of one) with angle, origin, scale, tint and alpha.
class Image : public Graphic {
public:
    Image() = default;
    explicit Image(std::shared_ptr<const Bitmap> source);
    Image(std::shared_ptr<const Bitmap> source, IRect clip);

    void render(Bitmap& target, Point at, Point camera) override;
    // How render() places the picture for an owner at `at`.
    DrawParams drawParams(Point at, Point camera) const;

    double angle = 0;  // degrees, anticlockwise
    double originX = 0, originY = 0;
    double scale = 1, scaleX = 1, scaleY = 1;
    uint32_t color = 0xFFFFFF;  // tint
    double alpha = 1;
    bool flipped = false;

    virtual int width() const { return clip_.w; }
    virtual int height() const { return clip_.h; }
    void centerOrigin() { originX = width() / 2.0; originY = height() / 2.0; }
    const std::shared_ptr<const Bitmap>& source() const { return source_; }
    void setSource(std::shared_ptr<const Bitmap> s);
    IRect clip() const { return clip_; }

protected:
    std::shared_ptr<const Bitmap> source_;
    IRect clip_;
};

// Frames of a sheet, laid out left to right, then top to bottom.
class Spritemap : public Image {
public:
    Spritemap(std::shared_ptr<const Bitmap> sheet, int frameWidth, int frameHeight);
    int frame() const { return frame_; }
    void setFrame(int f);  // wraps into range
    int frameCount() const;
    int width() const override { return fw_; }
    int height() const override { return fh_; }

private:
    int fw_, fh_, frame_ = 0;
};

// A bitmap owned by the graphic, to draw into once and show.
class Canvas : public Graphic {
public:
    Canvas(int w, int h, Pixel fill = 0);
    void render(Bitmap& target, Point at, Point camera) override;
    Bitmap& bitmap() { return bmp_; }
    const Bitmap& bitmap() const { return bmp_; }
    uint32_t color = 0xFFFFFF;
    double alpha = 1;

private:
    Bitmap bmp_;
};

// A filled rectangle.
class RectGraphic : public Graphic {
public:
    RectGraphic(int w, int h, uint32_t rgb, double alpha = 1) : w(w), h(h), color(rgb), alpha(alpha) {}
    void render(Bitmap& target, Point at, Point camera) override;
    int w, h;
    uint32_t color;
    double alpha;
};

// Several graphics drawn in order, each relative to the owner.
class Graphiclist : public Graphic {
public:
    Graphiclist() { active = true; }
    void add(std::shared_ptr<Graphic> g) { children.push_back(std::move(g)); }
    void removeAll() { children.clear(); }
    void update() override;
    void render(Bitmap& target, Point at, Point camera) override;
    std::vector<std::shared_ptr<Graphic>> children;
};

}  // namespace vessamire
