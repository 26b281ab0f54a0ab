#pragma once
// Sound: the turning loop with its envelope, the completion beat, the music
// with its fades, and the mute switch. One sound system per game, so all static;
// its values live in GameState::current.audio.
//
// How scenes hook in their mute icons:
//   - the mute button's callback is Audio::toggleMute;
//   - the overlay (shown while muted) starts with visible = Audio::mute(), and
//     the scene hands it over with Audio::muteOverlay = overlay; from then on
//     Audio shows and hides it on every change of the switch. It is held
//     weakly, so a scene that has ended leaves nothing behind.
// The right-click menu's mute item is the widgets' (widgets/mute_menu.h); it
// follows the switch through muteChanged.
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace vessamire {

class Engine;
class Entity;
class Store;
class Tween;

class Audio {
public:
    // Sound names handed to the host.
    static constexpr const char* ROTATE = "rotate";
    static constexpr const char* COMPLETE = "complete";
    static constexpr const char* MUSIC = "music";
    // Music fades take this many frames.
    static constexpr int FADE_FRAMES = 30;

    // Opens the sound store, sets up the M key and focus listeners, and the
    // music fade. Once per game (the game object;
    // any Engine serves, so tests can run sound on a bare frame loop).
    static void init(Engine& game);
    // "rotate" swells the turning loop; any other name plays that sound twice.
    static void play(const std::string& name);
    // Every frame, after the scene's update: the turning envelope.
    static void update();
    // startMusic (menus) and resumeMusic (unmute, focus) behave alike.
    static void startMusic();
    static void resumeMusic();
    static void stopMusic();

    // The mute switch. Setting the value it already has does nothing.
    static bool mute() { return mute_; }
    static void setMute(bool m);
    static void toggleMute() { setMute(!mute_); }

    // The current scene's overlay over the mute button; see above.
    static std::weak_ptr<Entity>& muteOverlay;
    // Called with the new value on every change of the switch.
    static std::function<void(bool)>& muteChanged;

    // The turning envelope: 2 after each turn, down 0.04 a frame.
    static double& v;
    // The turning channel, or -1 before the first turn (and after an Android stop).
    static int rotateChannel() { return rotateChannel_; }
    static double rotateVolume() { return rotateVolume_; }
    static bool musicPlaying() { return musicPlaying_; }
    static double musicVolume() { return musicVolume_; }

    // {mute, musicPlaying, musicVolume, v, rotateChannel}
    static nlohmann::json state();

    // Lets go of the game: its listeners come off while it is still the live
    // engine, and every sound value starts afresh.
    static void reset();

private:
    static void fadeMusic(double to);
    static void focusChanged(bool gained);

    static Engine*& game_;
    static Store*& store_;
    static bool& mute_;
    static int& rotateChannel_;
    static double& rotateVolume_;
    static bool& musicPlaying_;
    static double& musicVolume_;
    static std::shared_ptr<Tween>& volTween_;
    static int& keyListener_;
    static int& focusListener_;
};

}  // namespace vessamire
