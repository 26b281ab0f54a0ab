#pragma once
// The software mixer behind the sound device. Pure (no device, no clock): the
// host feeds its audio callback from mix(), and calls everything else from the
// game thread. Every member is safe to call from either thread.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

namespace vessamire::platform {

class Mixer {
public:
    static constexpr int kDefaultRate = 44100;
    // Volume changes glide over this long, so per-frame envelopes do not zipper.
    static constexpr double kRampMs = 5.0;
    // A repetition that restarts part-way into a sound blends over this long
    // from the sound's own start (its natural continuation) into the restart point.
    static constexpr double kSeamMs = 10.0;

    // A rate below 1000 frames a second is taken to mean the default.
    explicit Mixer(int outputRate = kDefaultRate);
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    int outputRate() const { return rate_; }

    // Decodes a WAV, folds it to mono and resamples it (linearly) to the output
    // rate. Returns the sound's id. Throws WavError for a bad file.
    int load(std::string_view wavBytes);
    // Length of a loaded sound in output frames; 0 for an unknown id.
    size_t soundFrames(int soundId) const;

    // Starts a channel offsetMs into the sound. At the end it starts again at
    // that same offset, `repeats` times in all (below 1 counts as 1). Returns
    // the channel id (never reused), or -1 for an unknown sound. An offset past
    // the end gives a channel that has already finished.
    int play(int soundId, double offsetMs, int repeats, double volume);
    void setVolume(int channel, double volume);
    // The volume last asked for; nullopt when the channel is not playing.
    std::optional<double> volume(int channel) const;
    // Fades out over kRampMs; the channel counts as stopped at once.
    void stop(int channel);
    bool isPlaying(int channel) const;

    // Music: one track that loops from its beginning forever. Starting it
    // again restarts it; it plays at the music volume.
    void startMusic(int soundId);
    void setMusicVolume(double volume);
    double musicVolume() const;
    void stopMusic();
    bool musicPlaying() const;

    // Called from the audio thread. Writes `frames` interleaved frames of
    // `channels` identical channels. Loud sums are soft-clipped, never wrapped.
    void mix(int16_t* out, int frames, int channels);

private:
    struct Sound {
        std::vector<float> data;
    };
    struct Voice {
        int id = 0;  // 0 for a fading tail or the music
        std::shared_ptr<const Sound> sound;
        size_t pos = 0;
        size_t offset = 0;
        int64_t repeatsLeft = 0;  // repetitions after the current one
        bool forever = false;
        float gain = 0, target = 0, step = 0;
        int rampLeft = 0;
        size_t seamPos = 0;
        int seamLen = 0, seamDone = 0;
        bool done = false;
    };

    void rampTo(Voice& v, double volume) const;
    float next(Voice& v);
    Voice* find(int channel);
    const Voice* find(int channel) const;

    const int rate_;
    const int rampFrames_;
    const int seamFrames_;
    mutable std::mutex m_;
    std::vector<std::shared_ptr<const Sound>> sounds_;
    std::vector<Voice> voices_;
    std::vector<Voice> tails_;
    std::optional<Voice> music_;
    float musicVolume_ = 1.0f;
    int nextChannel_ = 1;
    std::vector<float> scratch_;
};

}  // namespace vessamire::platform
