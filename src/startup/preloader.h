#pragma once
// The loading screen: a bar and a percentage in window pixels until the game's
// bytes are all present, then it creates the game object in its place.
#include <memory>
#include <string>

#include "engine/bitmap.h"
#include "engine/host.h"

namespace vessamire {

class Main;
class Text;

class Preloader {
public:
    static constexpr uint32_t BG_COLOR = 2105376;   // 0x202020
    static uint32_t FG_COLOR;                        // 16724838 (0xFF3366), BG_COLOR on mobile
    static constexpr const char* FONT = "default";
    explicit Preloader(Host& host);
    ~Preloader();
    // One displayed frame. Returns the game object, attached and initialised,
    // on the frame that hands over; nothing before or after.
    std::unique_ptr<Main> frame();

    // What is drawn, in window pixels (tests).
    const Bitmap& window() const { return window_; }
    std::string percentText() const;
    int textX() const { return textX_; }

    int sw, sh, w, h, px, py;

private:
    std::unique_ptr<Main> startup();
    void draw(double f);
    Host& host_;
    Bitmap window_;
    std::unique_ptr<Text> text_;
    int textX_ = 0;
    bool done_ = false;
};

}  // namespace vessamire
