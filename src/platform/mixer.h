#pragma once
// The software mixer behind the sound device. Pure (no device, no clock): the
// host feeds its audio callback from mix(), and calls everything else from the
// game thread. Every member is safe to call from either thread.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/sound_stream.h"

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

    // Decodes a sound (Ogg Vorbis or WAV), folds it to mono and resamples it
    // (linearly) to the output rate, as 16-bit samples. Returns the sound's id.
    // Throws WavError for a bad file. Its length is what its headers say; a
    // stream that gives out sooner is silent for the rest.
    int load(std::string_view bytes);
    // The same, in the mixer's own time: the headers are checked now (a bad
    // file throws WavError), the samples are decoded on the mixer's decoding
    // thread, in the order asked. A channel or the music started before its
    // sound is ready waits, silent, and plays from its start once it is.
    int loadLater(std::string_view bytes);
    // A long sound played straight from its file: the same samples as load()
    // makes, decoded a block at a time as each channel plays it, so it is never
    // held whole. The headers are checked now (a bad file throws WavError). The
    // bytes are read where they are, for as long as the mixer lives.
    int loadStreamed(std::string_view bytes);
    // For bytes that live as long as the mixer (the embedded sounds): a sound
    // longer than kStreamedSeconds is streamed, a shorter one decoded whole in
    // the mixer's own time, as loadLater() does but without a copy of the bytes.
    int loadEmbedded(std::string_view bytes);
    static constexpr double kStreamedSeconds = 10.0;
    // Waits until every sound asked for with loadLater() is decoded.
    void finishLoading();
    // Whether every sound asked for is decoded (or failed), without waiting.
    bool loaded() const;
    // What went wrong decoding sounds since the last call, one line each.
    std::vector<std::string> takeErrors();
    // Length of a loaded sound in output frames; 0 for an unknown id or one
    // not decoded yet.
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
        std::vector<int16_t> data;  // mono, at the output rate; empty when streamed
        size_t frames = 0;
        bool streamed = false;
        std::string_view file;      // a streamed sound's bytes
        std::vector<int16_t> head;  // a streamed sound's first frames, which a restart blends from
        int16_t start(size_t i) const { return streamed ? head[i] : data[i]; }
    };
    struct Voice {
        int id = 0;  // 0 for a fading tail or the music
        int soundId = 0;
        std::shared_ptr<const Sound> sound;  // null while its sound is decoded
        std::unique_ptr<SoundStream> stream;  // this channel's own place in a streamed sound
        double offsetMs = 0;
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

    struct Job {
        int soundId;
        std::string copy;        // the caller's bytes, or when empty
        std::string_view bytes;  // bytes that outlive the mixer
    };

    std::shared_ptr<const Sound> decode(std::string_view bytes) const;
    // A channel's own decoder for a streamed sound, made outside the lock; null
    // for a sound held whole (or an unknown one).
    std::unique_ptr<SoundStream> openStream(int soundId);
    int addStreamed(std::string_view bytes, std::unique_ptr<SoundStream> stream);
    int queue(Job job);
    // A new sound id, with m_ held: the sound (null until decoded) and a streamed sound's
    // first decoder.
    int add(std::shared_ptr<const Sound> sound, std::unique_ptr<SoundStream> spare);
    // Puts the voice at its offset into its sound; false when nothing is left to play.
    bool attach(Voice& v, std::shared_ptr<const Sound> sound) const;
    // Attaches voices whose sound has been decoded meanwhile; drops those whose sound failed.
    void attachReady(Voice& v);
    void decodeLoop();
    void rampTo(Voice& v, double volume) const;
    float next(Voice& v);
    Voice* find(int channel);
    const Voice* find(int channel) const;

    const int rate_;
    const int rampFrames_;
    const int seamFrames_;
    mutable std::mutex m_;
    std::vector<std::shared_ptr<const Sound>> sounds_;  // null while being decoded
    std::vector<bool> failed_;
    std::vector<std::unique_ptr<SoundStream>> spares_;  // a streamed sound's decoder until a channel takes it
    std::vector<std::string> errors_;
    std::deque<Job> jobs_;
    bool decoding_ = false, stopping_ = false;
    std::condition_variable jobsChanged_;
    std::thread decoder_;
    std::vector<Voice> voices_;
    std::vector<Voice> tails_;
    std::optional<Voice> music_;
    float musicVolume_ = 1.0f;
    int nextChannel_ = 1;
    std::vector<float> scratch_;
};

}  // namespace vessamire::platform
