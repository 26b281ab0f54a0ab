/*
 * Plays sounds by summing voices into blocks of 16-bit samples, with the same signal on every
 * output channel. A sound gets an id and is either held decoded, at once or by a background
 * thread, or streamed, with a decoder for each voice. play() and startMusic() create voices, mix()
 * draws samples from them through next(), and a stopped voice moves to tails_ to fade out. The
 * lock m_ guards the state shared by callers, the decoding thread and mix(), so slow decoding is
 * done without holding it.
 */
#include "platform/mixer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

#ifdef __linux__
#include <sys/resource.h>
#endif

#include "platform/sound_file.h"
#include "platform/sound_stream.h"
#include "platform/wav.h"

namespace vessamire::platform {
namespace {

constexpr double kPi = 3.14159265358979323846;

float clampVolume(double v) {
    if (!(v > 0.0)) return 0.0f;  // also NaN
    return v > 1.0 ? 1.0f : static_cast<float>(v);
}

// Transparent up to the knee, then bends smoothly towards full scale.
float softClip(float x) {
    // The curve meets the straight part with the same slope and never exceeds full scale: a sum of
    // 1.0 comes out as about 0.964.
    constexpr float knee = 0.85f;
    float a = std::fabs(x);
    if (a <= knee) return x;
    float y = knee + (1.0f - knee) * std::tanh((a - knee) / (1.0f - knee));
    return x < 0 ? -y : y;
}

// A power of two, so scaling down here and back up in mix() adds no rounding of its own.
constexpr float kSampleScale = 1.0f / 32768.0f;

}  // namespace

// Both lengths come from rate_, which may be the default and not the argument. They are at least
// one frame because rampTo() divides by the ramp length.
Mixer::Mixer(int outputRate)
    : rate_(outputRate < 1000 ? kDefaultRate : outputRate),
      rampFrames_(std::max(1, static_cast<int>(std::lround(kRampMs * rate_ / 1000.0)))),
      seamFrames_(std::max(1, static_cast<int>(std::lround(kSeamMs * rate_ / 1000.0)))) {}

Mixer::~Mixer() {
    {
        std::lock_guard lock(m_);
        // Set under the lock, so the decoder cannot miss it between testing its condition and
        // going to sleep. A decode already running is finished before join() returns.
        stopping_ = true;
    }
    jobsChanged_.notify_all();
    if (decoder_.joinable()) decoder_.join();
}

// Uses nothing of the mixer but rate_, so it can run without the lock.
std::shared_ptr<const Mixer::Sound> Mixer::decode(std::string_view bytes) const {
    SoundStream stream(bytes, rate_);
    auto sound = std::make_shared<Sound>();
    sound->data.resize(stream.frames());
    for (int16_t& s : sound->data) s = stream.next();
    sound->frames = sound->data.size();
    return sound;
}

int Mixer::loadStreamed(std::string_view bytes) { return addStreamed(bytes, std::make_unique<SoundStream>(bytes, rate_)); }

int Mixer::loadEmbedded(std::string_view bytes) {
    SoundReader reader(bytes);  // a damaged header fails here, where the caller can say so
    if (static_cast<double>(reader.frames()) > kStreamedSeconds * reader.sampleRate())
        return addStreamed(bytes, std::make_unique<SoundStream>(std::move(reader), rate_));
    // The job holds only a view, so the caller's bytes must stay in place until they are decoded.
    return queue(Job{0, {}, bytes});
}

int Mixer::addStreamed(std::string_view bytes, std::unique_ptr<SoundStream> stream) {
    auto sound = std::make_shared<Sound>();
    sound->streamed = true;
    // Still a view: later channels open their own decoders on it, so the bytes must outlive the
    // sound's use.
    sound->file = bytes;
    sound->frames = stream->frames();
    // next() blends in the sound's opening after a loop while the voice's decoder is already
    // further on, so that stretch is kept decoded here.
    sound->head.resize(std::min(sound->frames, static_cast<size_t>(seamFrames_)));
    // This moves the decoder past the opening; attach() seeks it to the right place before it is
    // played.
    for (int16_t& s : sound->head) s = stream->next();
    std::lock_guard lock(m_);
    return add(std::move(sound), std::move(stream));
}

// The caller holds m_. The three vectors grow together, so one id indexes them all; a null sound
// is one not decoded yet.
int Mixer::add(std::shared_ptr<const Sound> sound, std::unique_ptr<SoundStream> spare) {
    sounds_.push_back(std::move(sound));
    failed_.push_back(false);
    spares_.push_back(std::move(spare));
    return static_cast<int>(sounds_.size() - 1);
}

// Null for an unknown id, a sound that is not streamed or a decoder that cannot be made. It takes
// m_ itself, so callers must call it before they lock.
std::unique_ptr<SoundStream> Mixer::openStream(int soundId) {
    std::shared_ptr<const Sound> sound;
    {
        std::lock_guard lock(m_);
        if (soundId < 0 || static_cast<size_t>(soundId) >= sounds_.size()) return nullptr;
        // The decoder that read the sound's headers serves its first channel.
        if (auto& spare = spares_[static_cast<size_t>(soundId)]) return std::move(spare);
        sound = sounds_[static_cast<size_t>(soundId)];
    }
    if (!sound || !sound->streamed) return nullptr;
    try {
        return std::make_unique<SoundStream>(sound->file, rate_);
    } catch (const std::exception& e) {
        std::lock_guard lock(m_);
        errors_.push_back(e.what());
        return nullptr;
    }
}

int Mixer::load(std::string_view bytes) {
    // Decoding is slow next to a mix block, so it happens outside the lock.
    auto sound = decode(bytes);
    std::lock_guard lock(m_);
    return add(std::move(sound), nullptr);
}

int Mixer::loadLater(std::string_view bytes) {
    soundSeconds(bytes);  // a damaged header fails here, where the caller can say so
    // Copied, so the caller may release its bytes as soon as this returns.
    return queue(Job{0, std::string(bytes), {}});
}

int Mixer::queue(Job job) {
    std::lock_guard lock(m_);
    // The id is valid before decoding starts, so a voice can be created for it and wait.
    const int id = add(nullptr, nullptr);
    job.soundId = id;
    jobs_.push_back(std::move(job));
    if (!decoder_.joinable()) decoder_ = std::thread([this] { decodeLoop(); });
    jobsChanged_.notify_all();
    return id;
}

void Mixer::decodeLoop() {
#ifdef __linux__
    // Linux gives each thread its own nice value: decoding yields to the game
    // and the sound device even on a single core.
    setpriority(PRIO_PROCESS, 0, 10);
#endif
    std::unique_lock lock(m_);
    for (;;) {
        jobsChanged_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (stopping_) return;
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        // Set under the same lock that takes the job off the queue; otherwise loaded() and
        // finishLoading() could see an empty queue while a sound is still in work.
        decoding_ = true;
        lock.unlock();
        std::shared_ptr<const Sound> sound;
        std::string error;
        try {
            sound = decode(job.copy.empty() ? job.bytes : std::string_view(job.copy));
        } catch (const std::exception& e) {
            error = e.what();
        }
        // Frees the copied file before the lock is taken again.
        job.copy = std::string();
        lock.lock();
        decoding_ = false;
        if (sound) {
            // Looked up by id only now, because sounds_ may have grown and moved while the lock
            // was released.
            sounds_[static_cast<size_t>(job.soundId)] = std::move(sound);
        } else {
            // Without this mark, voices waiting for the sound would wait forever.
            failed_[static_cast<size_t>(job.soundId)] = true;
            errors_.push_back(error);
        }
        // Wakes finishLoading(), which waits on the same condition as this thread.
        jobsChanged_.notify_all();
    }
}

void Mixer::finishLoading() {
    std::unique_lock lock(m_);
    jobsChanged_.wait(lock, [this] { return stopping_ || (jobs_.empty() && !decoding_); });
}

bool Mixer::loaded() const {
    std::lock_guard lock(m_);
    return jobs_.empty() && !decoding_;
}

std::vector<std::string> Mixer::takeErrors() {
    std::lock_guard lock(m_);
    return std::exchange(errors_, {});
}

// Also 0 for a sound that is still waiting to be decoded or has failed.
size_t Mixer::soundFrames(int soundId) const {
    std::lock_guard lock(m_);
    if (soundId < 0 || static_cast<size_t>(soundId) >= sounds_.size()) return 0;
    const auto& s = sounds_[static_cast<size_t>(soundId)];
    return s ? s->frames : 0;
}

void Mixer::rampTo(Voice& v, double volume) const {
    v.target = clampVolume(volume);
    v.rampLeft = rampFrames_;
    // Starts from the current gain, so a change in the middle of a glide makes no jump: from 1 to
    // 0 over 100 frames the step is -0.01.
    v.step = (v.target - v.gain) / static_cast<float>(rampFrames_);
}

bool Mixer::attach(Voice& v, std::shared_ptr<const Sound> sound) const {
    size_t len = sound->frames;
    if (sound->streamed && !v.stream) return false;  // its decoder could not be made
    // A negative, infinite or NaN offset plays from the start; 250 ms at 44,100 Hz is frame
    // 11,025.
    double off = std::isfinite(v.offsetMs) && v.offsetMs > 0 ? v.offsetMs * rate_ / 1000.0 : 0.0;
    // Compared as a double, so a huge offset is turned away before it is converted to an integer.
    if (off >= static_cast<double>(len)) return false;  // nothing left to play
    v.offset = static_cast<size_t>(std::llround(off));
    // Rounding can still reach the end: 99.6 of 100 frames becomes 100.
    if (v.offset >= len) return false;
    v.pos = v.offset;
    if (v.stream) v.stream->seek(v.offset);
    v.sound = std::move(sound);
    return true;
}

// Called with m_ held, by play() or startMusic() and then for every block. A voice whose sound is
// still pending is left as it is and tried again.
void Mixer::attachReady(Voice& v) {
    if (v.sound || v.done) return;
    const size_t i = static_cast<size_t>(v.soundId);
    if (failed_[i]) {
        v.done = true;
    } else if (sounds_[i] && !attach(v, sounds_[i])) {
        v.done = true;
    }
}

int Mixer::play(int soundId, double offsetMs, int repeats, double volume) {
    std::unique_ptr<SoundStream> stream = openStream(soundId);
    std::lock_guard lock(m_);
    if (soundId < 0 || static_cast<size_t>(soundId) >= sounds_.size()) return -1;
    Voice v;
    v.id = nextChannel_;
    // Wraps to 1 because find() rejects 0 and below, and play() returns -1 for an unknown sound.
    nextChannel_ = nextChannel_ == INT_MAX ? 1 : nextChannel_ + 1;
    v.soundId = soundId;
    v.offsetMs = offsetMs;
    // repeats counts plays in total: 3 leaves two more after the first, while 1, 0 or a negative
    // number plays once.
    v.repeatsLeft = repeats > 1 ? repeats - 1 : 0;
    // A fresh channel starts at its volume; only later changes glide.
    v.gain = v.target = clampVolume(volume);
    v.stream = std::move(stream);
    attachReady(v);
    if (v.done) return v.id;  // nothing to play: a channel that has already finished
    voices_.push_back(std::move(v));
    return voices_.back().id;
}

// Needs m_ held, and the pointer is good only until voices_ changes.
Mixer::Voice* Mixer::find(int channel) {
    if (channel <= 0) return nullptr;
    for (Voice& v : voices_)
        if (v.id == channel && !v.done) return &v;
    return nullptr;
}

const Mixer::Voice* Mixer::find(int channel) const {
    return const_cast<Mixer*>(this)->find(channel);
}

void Mixer::setVolume(int channel, double volume) {
    std::lock_guard lock(m_);
    if (Voice* v = find(channel)) rampTo(*v, volume);
}

std::optional<double> Mixer::volume(int channel) const {
    std::lock_guard lock(m_);
    // The volume asked for, not the gain reached so far in a glide.
    if (const Voice* v = find(channel)) return v->target;
    return std::nullopt;
}

void Mixer::stop(int channel) {
    std::lock_guard lock(m_);
    auto it = std::find_if(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.id == channel; });
    if (it == voices_.end()) return;
    if (!it->done && it->sound) {  // one still waiting for its sound has nothing to fade
        Voice tail = std::move(*it);
        // Once in tails_ the voice is out of reach of find(), so the channel counts as stopped at
        // once while its sound fades.
        tail.id = 0;
        rampTo(tail, 0.0);
        tails_.push_back(std::move(tail));
    }
    voices_.erase(it);
}

bool Mixer::isPlaying(int channel) const {
    std::lock_guard lock(m_);
    return find(channel) != nullptr;
}

void Mixer::startMusic(int soundId) {
    std::unique_ptr<SoundStream> stream = openStream(soundId);
    std::lock_guard lock(m_);
    if (soundId < 0 || static_cast<size_t>(soundId) >= sounds_.size()) return;
    // The old track fades while the new one begins. An unknown id returned above and leaves the
    // old track playing.
    if (music_) {
        rampTo(*music_, 0.0);
        if (music_->sound) tails_.push_back(std::move(*music_));
        music_.reset();
    }
    Voice v;
    v.soundId = soundId;
    v.forever = true;
    v.gain = v.target = musicVolume_;
    v.stream = std::move(stream);
    attachReady(v);
    if (v.done) return;  // an empty or broken track: no music
    music_ = std::move(v);
}

void Mixer::setMusicVolume(double volume) {
    std::lock_guard lock(m_);
    // Kept even without music, as the level at which the next track starts.
    musicVolume_ = clampVolume(volume);
    if (music_) rampTo(*music_, musicVolume_);
}

double Mixer::musicVolume() const {
    std::lock_guard lock(m_);
    return musicVolume_;
}

void Mixer::stopMusic() {
    std::lock_guard lock(m_);
    if (!music_) return;
    rampTo(*music_, 0.0);
    if (music_->sound) tails_.push_back(std::move(*music_));
    music_.reset();
}

bool Mixer::musicPlaying() const {
    std::lock_guard lock(m_);
    // True as well for a track still being decoded.
    return music_.has_value();
}

// Needs an attached sound and a voice that is not done.
float Mixer::next(Voice& v) {
    const Sound& d = *v.sound;
    float s = (v.stream ? v.stream->next() : d.data[v.pos]) * kSampleScale;
    if (v.seamDone < v.seamLen) {
        // Raised cosine: the two weights always sum to one.
        double w = 0.5 - 0.5 * std::cos(kPi * (v.seamDone + 0.5) / v.seamLen);
        // Moves from the sound's opening to the audio at the offset: over a seam of 4 frames the
        // latter's weight is about 0.04, 0.31, 0.69 and 0.96.
        s = static_cast<float>(w * s + (1.0 - w) * (d.start(v.seamPos) * kSampleScale));
        ++v.seamPos;
        ++v.seamDone;
    }
    float out = s * v.gain;
    if (v.rampLeft > 0) {
        v.gain += v.step;
        // Lands exactly on the target, dropping the rounding error of the added steps.
        if (--v.rampLeft == 0) v.gain = v.target;
    }
    if (++v.pos >= d.frames) {
        if (v.forever || v.repeatsLeft > 0) {
            if (!v.forever) --v.repeatsLeft;
            v.pos = v.offset;
            if (v.stream) v.stream->seek(v.offset);
            // A loop back to frame 0 is already at the sound's opening, so there is nothing to
            // blend.
            if (v.offset > 0) {
                v.seamPos = 0;
                v.seamDone = 0;
                // Never longer than one pass from the offset, so a seam is over before the next
                // one starts.
                v.seamLen = static_cast<int>(std::min<size_t>(static_cast<size_t>(seamFrames_), d.frames - v.offset));
            }
        } else {
            v.done = true;
        }
    }
    return out;
}

void Mixer::mix(int16_t* out, int frames, int channels) {
    if (!out || frames <= 0 || channels <= 0) return;
    std::lock_guard lock(m_);
    scratch_.assign(static_cast<size_t>(frames), 0.0f);
    auto run = [&](Voice& v) {
        attachReady(v);
        if (!v.sound) return;  // still being decoded: it waits, silent
        for (int i = 0; i < frames && !v.done; ++i) scratch_[static_cast<size_t>(i)] += next(v);
    };
    for (Voice& v : voices_) run(v);
    if (music_) {
        run(*music_);
        if (music_->done) music_.reset();
    }
    for (Voice& v : tails_) {
        run(v);
        // The gain has reached zero by now, so whatever the block held after the ramp was silent.
        if (v.rampLeft == 0) v.done = true;  // faded out
    }
    // Removed only after every voice has run, so the loops above never erase from what they walk
    // through.
    std::erase_if(voices_, [](const Voice& v) { return v.done; });
    std::erase_if(tails_, [](const Voice& v) { return v.done; });
    for (int i = 0; i < frames; ++i) {
        float y = softClip(scratch_[static_cast<size_t>(i)]);
        // The reader's scale, so a sound at full volume comes out bit for bit.
        long v = std::lround(y * 32768.0f);
        // Full scale is 32768, one more than the type holds, so it is cut to 32767.
        auto s = static_cast<int16_t>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
        for (int c = 0; c < channels; ++c) out[static_cast<size_t>(i) * static_cast<size_t>(channels) + static_cast<size_t>(c)] = s;
    }
}

}  // namespace vessamire::platform
