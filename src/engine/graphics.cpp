#include "engine/graphics.h"

#include <cmath>

namespace vessamire {

namespace {

IRect wholeOf(const std::shared_ptr<const Bitmap>& b) {
    return b ? IRect{0, 0, b->width(), b->height()} : IRect{};
}

// The pixel a fractional edge falls into, the same rounding Bitmap::draw uses
// for pixel centres, so a rectangle and an image at one position line up.
int edge(double v) {
    if (!(v > -1e9)) return -1000000000;
    if (v > 1e9) return 1000000000;
    return static_cast<int>(std::ceil(v - 0.5));
}

}  // namespace

Image::Image(std::shared_ptr<const Bitmap> source) : source_(std::move(source)), clip_(wholeOf(source_)) {}

Image::Image(std::shared_ptr<const Bitmap> source, IRect clip) : source_(std::move(source)), clip_(clip) {}

void Image::setSource(std::shared_ptr<const Bitmap> s) {
    // A clip that showed the whole old picture shows the whole new one;
    // a frame or part of a sheet keeps its rectangle.
    IRect whole = wholeOf(source_);
    bool wasWhole = !source_ || (clip_.x == 0 && clip_.y == 0 && clip_.w == whole.w && clip_.h == whole.h);
    source_ = std::move(s);
    if (wasWhole) clip_ = wholeOf(source_);
}

void Image::render(Bitmap& target, Point at, Point camera) {
    if (!visible || !source_) return;
    target.draw(*source_, clip_, drawParams(at, camera));
}

DrawParams Image::drawParams(Point at, Point camera) const {
    Point sp = screenPoint(at, camera);
    DrawParams p;
    p.x = sp.x;
    p.y = sp.y;
    p.originX = originX;
    p.originY = originY;
    p.angle = angle;
    p.scaleX = scale * scaleX;
    p.scaleY = scale * scaleY;
    p.tint = color;
    p.alpha = alpha;
    p.flipX = flipped;
    return p;
}

Spritemap::Spritemap(std::shared_ptr<const Bitmap> sheet, int frameWidth, int frameHeight)
    : Image(std::move(sheet)), fw_(frameWidth > 0 ? frameWidth : 1), fh_(frameHeight > 0 ? frameHeight : 1) {
    setFrame(0);
}

int Spritemap::frameCount() const {
    if (!source_) return 0;
    return (source_->width() / fw_) * (source_->height() / fh_);
}

void Spritemap::setFrame(int f) {
    int n = frameCount();
    if (n <= 0) {
        frame_ = 0;
        clip_ = {0, 0, fw_, fh_};
        return;
    }
    f %= n;
    if (f < 0) f += n;
    frame_ = f;
    int cols = source_->width() / fw_;
    clip_ = {(f % cols) * fw_, (f / cols) * fh_, fw_, fh_};
}

Canvas::Canvas(int w, int h, Pixel fill) : bmp_(w, h, fill) {}

void Canvas::render(Bitmap& target, Point at, Point camera) {
    if (!visible) return;
    Point sp = screenPoint(at, camera);
    DrawParams p;
    p.x = sp.x;
    p.y = sp.y;
    p.tint = color;
    p.alpha = alpha;
    target.draw(bmp_, p);
}

void RectGraphic::render(Bitmap& target, Point at, Point camera) {
    if (!visible || w <= 0 || h <= 0) return;
    Point sp = screenPoint(at, camera);
    int x0 = edge(sp.x), y0 = edge(sp.y);
    int x1 = edge(sp.x + w), y1 = edge(sp.y + h);
    target.blendRect(x0, y0, x1 - x0, y1 - y0, color, alpha);
}

void Graphiclist::update() {
    auto list = children;  // a child may change the list
    for (auto& g : list)
        if (g && g->active) g->update();
}

void Graphiclist::render(Bitmap& target, Point at, Point camera) {
    if (!visible) return;
    // Children sit at the list's offset and scroll by the list's factor times their own.
    Point base{at.x + x, at.y + y};
    Point cam{camera.x * scrollX, camera.y * scrollY};
    auto list = children;
    for (auto& g : list)
        if (g && g->visible) g->render(target, base, cam);
}

}  // namespace vessamire
