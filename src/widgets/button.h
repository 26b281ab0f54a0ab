#pragma once
// The one clickable control: a text or icon that tints with its state, steps a
// layer forward while hovered, shows a boxed tooltip after a rest, and calls back.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>

#include "engine/entity.h"
#include "engine/graphics.h"
#include "engine/text.h"

namespace vessamire {

// Names a picture asset used as a button's image. Explicit, so a plain string
// always means a caption.
struct ButtonIcon {
    explicit constexpr ButtonIcon(const char* n) : name(n) {}
    const char* name;
};

class Button : public Entity {
public:
    static constexpr ButtonIcon MENU{"MENU"};
    static constexpr ButtonIcon AUDIO{"AUDIO"};
    static constexpr ButtonIcon AUDIO_MUTE{"AUDIO_MUTE"};
    static constexpr ButtonIcon RESET{"RESET"};
    static constexpr ButtonIcon UNDO{"UNDO"};
    static constexpr ButtonIcon REDO{"REDO"};
    static constexpr ButtonIcon SKIP{"SKIP"};

    // A caption (default text style), a graphic made by the caller (used as it is;
    // a Text converts too), or an icon.
    using Source = std::variant<std::string, std::shared_ptr<Image>, ButtonIcon>;

    // Throws std::runtime_error for an unknown icon or an empty given graphic.
    Button(int x, int y, Source source, std::function<void()> callback = {},
           std::string helpText = "", bool disabled = false, bool noCamera = false,
           int sideMargin = 0);

    void update() override;
    void render(Bitmap& target, Point camera) override;

    // True when explicitly disabled or faded below half opacity.
    bool disabled() const;
    // True tints disabledColor at once and drops the "button" tag; false restores the
    // tag and leaves the tint to the next update().
    void setDisabled(bool d);
    double alpha() const { return image->alpha; }
    void setAlpha(double a) { image->alpha = a; }
    // "" when there is no tooltip; setting "" removes it.
    std::string helpText() const;
    void setHelpText(const std::string& text);

    // The pointer's scene position against the hitbox at the reference point
    // (position, plus the camera when fixed to the screen).
    bool hitTest(double sceneX, double sceneY) const;
    // Whether the last update() found the button hovered, by the pointer or the focus.
    bool hovered() const { return hovered_; }
    // Frames of hover after which the tooltip shows (2 in touch mode, else 20).
    static int tooltipDelay();
    bool tooltipShown() const;
    // Where the tooltip is (screen coordinates); meaningful while it is shown.
    Point tooltipPosition() const { return {tooltipX_, tooltipY_}; }
    const std::shared_ptr<Text>& tooltip() const { return tooltip_; }

    // The caption when the image is a Text, else "".
    std::string caption() const;
    // The icon's asset name when made from an icon, else "".
    const std::string& iconName() const { return iconName_; }

    // Adds "buttons" (every Button of the current scene, in list order) and
    // "cursor" to the test dump. Idempotent; also done by the first Button made.
    static void registerDump();

    std::shared_ptr<Image> image;
    std::function<void()> callback;
    bool noCamera = false;
    uint32_t normalColor = 0xEEEEEE;
    uint32_t hoverColor = 0xFF3366;
    uint32_t disabledColor = 0x787878;
    int normalLayer = -5;
    int hoverLayer = -6;
    int hoverTimer = 0;
    // Lit by the keyboard's or the pad's focus as by the pointer (focus_ring.h).
    bool focused = false;
    // Off while a focus is shown: the pointer resting elsewhere then lights nothing.
    bool pointerHover = true;

private:
    Point referencePoint() const;
    bool disabledFlag_ = false;
    bool hovered_ = false;
    std::shared_ptr<Text> tooltip_;
    double tooltipX_ = 0, tooltipY_ = 0;
    std::string iconName_;
};

}  // namespace vessamire
