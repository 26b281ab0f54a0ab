#include "audio/audio.h"

#include <algorithm>

#include "context/dumpable.h"
#include "context/game.h"
#include "context/game_state.h"
#include "engine/engine.h"
#include "engine/host.h"
#include "engine/tween.h"
#include "progress/saved_data.h"

namespace vessamire {

namespace {
// A turn's loop is started this far into the sound, plus up to a second more,
// so that successive games do not all sound alike.
constexpr double ROTATE_OFFSET_MS = 500;
constexpr double ROTATE_OFFSET_SPREAD_MS = 1000;
// Each repetition restarts at the offset: in effect, endless.
constexpr int ROTATE_REPEATS = 2147483647;
// The completion beat is heard twice in a row.
constexpr int COMPLETE_REPEATS = 2;
constexpr double ENVELOPE_PEAK = 2;
constexpr double ENVELOPE_FALL = 0.04;
// The channel volume chases the target by this fraction each frame.
constexpr double CHASE = 0.25;
}  // namespace

Engine*& Audio::game_ = GameState::current.audio.game;
Store*& Audio::store_ = GameState::current.audio.store;
bool& Audio::mute_ = GameState::current.audio.mute;
double& Audio::v = GameState::current.audio.v;
int& Audio::rotateChannel_ = GameState::current.audio.rotateChannel;
double& Audio::rotateVolume_ = GameState::current.audio.rotateVolume;
bool& Audio::musicPlaying_ = GameState::current.audio.musicPlaying;
double& Audio::musicVolume_ = GameState::current.audio.musicVolume;
std::shared_ptr<Tween>& Audio::volTween_ = GameState::current.audio.volTween;
std::weak_ptr<Entity>& Audio::muteOverlay = GameState::current.audio.muteOverlay;
std::function<void(bool)>& Audio::muteChanged = GameState::current.audio.muteChanged;
int& Audio::keyListener_ = GameState::current.audio.keyListener;
int& Audio::focusListener_ = GameState::current.audio.focusListener;

void Audio::init(Engine& game) {
    reset();
    game_ = &game;
    Host& host = game.host();

    if (Game::isIOS) {
        // Ambient playback mixes with the player's own music; not every host has it.
        try {
            host.setAmbientAudio();
        } catch (...) {
        }
    }

    store_ = &host.store(saved::SOUND_STORE);
    mute_ = saved::readBool(store_->data, saved::MUTE, false);
    // Muted in another tab of the game: this one follows.
    store_->onChangedElsewhere = [] {
        if (game_ && store_) setMute(saved::readBool(store_->data, saved::MUTE, false));
    };

    dump::add("sound", [] { return state(); });

    keyListener_ = game.keyDownListeners.add([](KeyEvent& e) {
        if (e.code == 'M' && !e.repeat) toggleMute();  // holding M flips it once
    });
    focusListener_ = game.focusListeners.add([](FocusEvent& e) { focusChanged(e.gained); });
    // The music fade lives on the game-wide tweens (see fadeMusic), so it
    // outlives the scene that started it.
}

void Audio::reset() {
    // Listeners only come off an engine that is still the live one.
    const bool alive = game_ && Engine::instance() == game_;
    if (alive) {
        game_->keyDownListeners.remove(keyListener_);
        game_->focusListeners.remove(focusListener_);
    }
    if (volTween_) volTween_->cancel();
    GameState::current.audio = GameState::AudioState{};
}

void Audio::play(const std::string& name) {
    if (!game_ || mute_) return;
    Host& host = game_->host();
    if (name == ROTATE) {
        if (rotateChannel_ < 0) {
            const double offset = ROTATE_OFFSET_MS + host.random() * ROTATE_OFFSET_SPREAD_MS;
            const int ch = host.playSound(ROTATE, offset, ROTATE_REPEATS, 0);
            if (ch >= 0) {
                rotateChannel_ = ch;
                rotateVolume_ = 0;
            }
        }
        v = ENVELOPE_PEAK;
    } else {
        host.playSound(name, 0, COMPLETE_REPEATS, 1);
    }
}

void Audio::update() {
    if (!game_ || rotateChannel_ < 0) return;
    const double target = std::clamp(v, 0.0, 1.0);
    rotateVolume_ += (target - rotateVolume_) * CHASE;
    game_->host().setChannelVolume(rotateChannel_, rotateVolume_);
    v -= ENVELOPE_FALL;
}

void Audio::fadeMusic(double to) {
    if (!game_) return;
    // One fade at a time: a new one takes over from wherever the volume is.
    if (volTween_) volTween_->cancel();
    Engine* game = game_;
    volTween_ = game_->tweens.tween(
        [game](double x) {
            musicVolume_ = x;
            game->host().setMusicVolume(x);
        },
        musicVolume_, to, FADE_FRAMES);
}

void Audio::startMusic() {
    if (!game_ || mute_) return;
    if (!musicPlaying_) {
        game_->host().playMusic(MUSIC, musicVolume_);
        musicPlaying_ = true;
    }
    fadeMusic(1);
}

void Audio::resumeMusic() { startMusic(); }

void Audio::stopMusic() {
    if (!game_) return;
    if (Game::isAndroid) {
        // Android keeps nothing running in the background: the music starts
        // afresh next time, and the next turn opens a new turning channel.
        Host& host = game_->host();
        host.stopMusic();
        musicPlaying_ = false;
        if (rotateChannel_ >= 0) {
            host.stopChannel(rotateChannel_);
            rotateChannel_ = -1;
            rotateVolume_ = 0;
        }
    }
    fadeMusic(0);
}

void Audio::setMute(bool m) {
    if (m == mute_) return;
    mute_ = m;
    if (muteChanged) muteChanged(m);
    if (store_) {
        if (!store_->data.is_object()) store_->data = nlohmann::json::object();
        store_->data[saved::MUTE] = m;
        store_->flush();
    }
    if (auto overlay = muteOverlay.lock()) overlay->visible = m;
    if (m)
        stopMusic();
    else
        resumeMusic();
}

void Audio::focusChanged(bool gained) {
    if (!game_) return;
    if (gained) {
        resumeMusic();
    } else if (Game::touchscreen || !game_->host().isFullScreen()) {
        // A full-screen desktop game that loses the focus is still on show.
        stopMusic();
    }
}

nlohmann::json Audio::state() {
    nlohmann::json s = nlohmann::json::object();
    s["mute"] = mute_;
    s["musicPlaying"] = musicPlaying_;
    s["musicVolume"] = musicVolume_;
    s["v"] = v;
    s["rotateChannel"] = rotateChannel_ >= 0 ? nlohmann::json(rotateVolume_) : nlohmann::json(nullptr);
    return s;
}

}  // namespace vessamire
