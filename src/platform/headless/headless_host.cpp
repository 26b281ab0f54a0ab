/*
 * Plays the host's part for the engine, so that a script can drive the game and inspect what it
 * asked for. Scripted answers to requests and dialogs are queued in results_ and run at the next
 * pumpEvents(), ahead of the scripted events. Each present() moves the frame count and the clock
 * on and ages the sound channels, so a sound's length is measured in presented frames, not real
 * time. Stores are real files in a data directory, which is temporary and removed at the end when
 * the options name none.
 */
#include "platform/headless/headless_host.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>

#include "engine/bitmap.h"
#include "engine/engine.h"
#include "assets/files.h"
#include "platform/curl_http.h"
#include "platform/file_dialog.h"
#include "platform/file_store.h"
#include "platform/sound_assets.h"
#include "platform/sound_file.h"

namespace vessamire {

namespace fs = std::filesystem;

namespace {
constexpr double kFrameMs = 1000.0 / 60.0;
// A fixed default day, so runs without --now are repeatable.
constexpr double kDefaultNow = 1798000000000.0;
}  // namespace

HeadlessHost::HeadlessHost(const HostOptions& options)
    : opts_(options), rng_(options.seed), now_(options.nowMs.value_or(kDefaultNow)) {
    if (opts_.dataDir.empty()) {
        std::string tmpl = (fs::temp_directory_path() / "vessamire-XXXXXX").string();
        // mkdtemp writes the final name over the X's in place, so tmpl holds the real path
        // afterwards.
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a temporary data directory");
        dataDir_ = tmpl;
        ownsDataDir_ = true;
    } else {
        dataDir_ = opts_.dataDir;
        std::error_code ec;
        fs::create_directories(dataDir_, ec);
    }
    // Whether curl_ is set decides the HTTP mode for the whole run: when null, requests wait in
    // http_ for the script.
    if (!opts_.scriptedHttp) curl_ = std::make_unique<CurlHttp>();
}

HeadlessHost::~HeadlessHost() {
    // A flush asked for outside any frame still reaches the disk.
    writeFlushedStores();
    // Must come before the directory is removed, as a store may still write when destroyed. It
    // also keeps log_, which the stores report to and which is declared after stores_, alive until
    // they are gone.
    stores_.clear();
    if (ownsDataDir_) {
        std::error_code ec;
        fs::remove_all(dataDir_, ec);
    }
}

std::string HeadlessHost::manufacturer() const { return opts_.manufacturer.value_or("Headless"); }
std::string HeadlessHost::osDescription() const { return opts_.os.value_or("Linux"); }

int HeadlessHost::keyCode(const std::string& name) const {
    // Device keys, so scripts can press them; codes outside the keyboard's range.
    if (name == "BACK") return 0x10001;
    if (name == "MENU") return 0x10002;
    if (name == "SEARCH") return 0x10003;
    return 0;
}

// Each entry is taken off its queue before it runs, so a callback may queue more; a result added
// by another result still runs in this pump, one added by a scripted event waits for the next.
void HeadlessHost::pumpEvents(Engine& engine) {
    jobs_.deliver();
    while (!results_.empty()) {
        auto r = std::move(results_.front());
        results_.pop_front();
        r();
    }
    if (curl_) curl_->poll();
    while (!events_.empty()) {
        auto e = std::move(events_.front());
        events_.pop_front();
        e(engine);
    }
}

// Volumes 1, 1, 0.5 are held as two changes, at frames 0 and 2, with frames_ at 3.
void HeadlessHost::VolumeTrack::push_back(double volume) {
    // Compared bit for bit, so that even a NaN held still is one change.
    if (changes_.empty() || std::bit_cast<uint64_t>(changes_.back().volume) != std::bit_cast<uint64_t>(volume))
        changes_.push_back({frames_, volume});
    ++frames_;
}

double HeadlessHost::VolumeTrack::operator[](size_t i) const {
    if (i >= frames_) throw std::out_of_range("volume of frame " + std::to_string(i) + " of " + std::to_string(frames_));
    // The last change at or before frame i.
    auto it = std::upper_bound(changes_.begin(), changes_.end(), i,
                               [](size_t frame, const Change& c) { return frame < c.frame; });
    // There is always a change to step back to: the first is stored at frame 0, and i is below
    // frames_. With changes at frames 0 and 2, frame 1 finds the one at 2 and steps back to the
    // one at 0.
    return std::prev(it)->volume;
}

void HeadlessHost::present(const Bitmap&, int) {
    ++frame_;
    now_ += kFrameMs;
    for (auto& [id, c] : channels_) {
        if (c.endFrame >= 0) continue;
        // Recorded before the end is checked, so the frame in which a channel ends has its volume
        // too.
        c.volumes.push_back(c.volume);
        double len = soundMs(c.name);
        // A length of 0 means unknown, and the largest int as repeats means endless; such channels
        // play until stopChannel().
        if (len > 0 && c.repeats < 2147483647) {
            // Each repetition restarts at the offset, so 100 ms from offset 40, three times, is
            // 180 ms: the channel ends 11 frames after its start (183.3 ms), not 10 (166.7 ms).
            double playMs = (len - std::min(c.offsetMs, len)) * std::max(1, c.repeats);
            if ((frame_ - c.startFrame) * kFrameMs >= playMs) c.endFrame = frame_;
        }
    }
}

void HeadlessHost::writeFlushedStores() {
    for (auto& [name, store] : stores_) store->writeFlushed();
}

// One store per name, made on first use; the map holds pointers, so a returned reference stays
// good as more stores are added.
Store& HeadlessHost::store(const std::string& name) {
    auto it = stores_.find(name);
    if (it != stores_.end()) return *it->second;
    auto s = std::make_unique<FileStore>(dataDir_, name, [this](const std::string& m) { log(m); });
    auto& ref = *s;
    stores_.emplace(name, std::move(s));
    return ref;
}

void HeadlessHost::httpGet(const std::string& url, std::function<void(const HttpResult&)> done) {
    if (curl_) {
        curl_->get(url, std::move(done));
        return;
    }
    http_.push_back({url, std::move(done)});
}

std::vector<std::string> HeadlessHost::pendingHttpUrls() const {
    std::vector<std::string> out;
    for (auto& p : http_) out.push_back(p.url);
    if (curl_)
        for (auto& u : curl_->pendingUrls()) out.push_back(u);
    return out;
}

void HeadlessHost::waitForHttp(int timeoutMs) {
    if (curl_) curl_->wait(timeoutMs);
}

bool HeadlessHost::httpReply(const std::string& body) { return httpAnswer(HttpResult{true, body, "", 200, {}}); }

bool HeadlessHost::httpFail(const std::string& error, int status) {
    return httpAnswer(HttpResult{false, "", error, status, {}});
}

bool HeadlessHost::httpAnswer(HttpResult result) {
    if (http_.empty()) return false;
    auto p = std::move(http_.front());
    http_.pop_front();
    // The callback is not run here but at the next pump, so the game is never entered from inside
    // the script's call.
    results_.push_back([done = std::move(p.done), result = std::move(result)] { done(result); });
    return true;
}

void HeadlessHost::saveFileDialog(const std::string&, std::string bytes, std::function<void(bool)> done) {
    fileCancel();  // a new dialog replaces one still open
    dialog_ = DialogKind::Save;
    saveBytes_ = std::move(bytes);
    saveDone_ = std::move(done);
}

void HeadlessHost::openFileDialog(std::function<void(std::optional<std::string>)> done) {
    fileCancel();
    dialog_ = DialogKind::Open;
    openDone_ = std::move(done);
}

// The file is read or written at once, and only the game's callback waits for the next pump. True
// means a dialog was open, even if the file operation failed; the dialog is used up either way.
bool HeadlessHost::filePick(const std::string& path, std::string& error) {
    // The same reading and writing as the desktop's dialogs: a folder, a FIFO
    // or a device is refused, a file is read to the same limit.
    if (dialog_ == DialogKind::Save) {
        bool ok = writeFileAtomically(path, saveBytes_, &error);
        results_.push_back([done = std::move(saveDone_), ok] { if (done) done(ok); });
    } else if (dialog_ == DialogKind::Open) {
        auto bytes = assets::readFile(path, FileDialog::kMaxOpenBytes, error);
        results_.push_back([done = std::move(openDone_), bytes = std::move(bytes)] { if (done) done(bytes); });
    } else {
        return false;
    }
    dialog_ = DialogKind::None;
    saveBytes_.clear();
    return true;
}

// The game still hears of a cancelled dialog, at the next pump: false for a save, no value for an
// open.
bool HeadlessHost::fileCancel() {
    if (dialog_ == DialogKind::Save)
        results_.push_back([done = std::move(saveDone_)] { if (done) done(false); });
    else if (dialog_ == DialogKind::Open)
        results_.push_back([done = std::move(openDone_)] { if (done) done(std::nullopt); });
    else
        return false;
    dialog_ = DialogKind::None;
    saveBytes_.clear();
    return true;
}

double HeadlessHost::soundMs(const std::string& name) {
    auto it = soundLengths_.find(name);
    if (it != soundLengths_.end()) return it->second;
    double ms = 0;
    if (auto bytes = platform::soundAsset(name)) {
        try {
            ms = 1000.0 * platform::soundSeconds(*bytes);
        } catch (const std::exception&) {
        }
    }
    // A missing or undecodable sound is remembered as 0 as well, so each name is looked up only
    // once.
    soundLengths_[name] = ms;
    return ms;
}

// Channels stay in the map after they end, so their volumes and end frame can still be read; ids
// count up from 0 and are not reused.
int HeadlessHost::playSound(const std::string& name, double offsetMs, int repeats, double volume) {
    Channel c;
    c.id = nextChannel_++;
    c.name = name;
    c.offsetMs = offsetMs;
    c.repeats = repeats;
    c.volume = volume;
    c.startFrame = frame_;
    channels_[c.id] = c;
    return c.id;
}

void HeadlessHost::setChannelVolume(int channel, double volume) {
    auto it = channels_.find(channel);
    if (it != channels_.end() && it->second.endFrame < 0) it->second.volume = volume;
}

void HeadlessHost::stopChannel(int channel) {
    auto it = channels_.find(channel);
    // A channel that has already ended keeps its first end frame.
    if (it != channels_.end() && it->second.endFrame < 0) it->second.endFrame = frame_;
}

bool HeadlessHost::channelPlaying(int channel) const {
    auto it = channels_.find(channel);
    return it != channels_.end() && it->second.endFrame < 0;
}

void HeadlessHost::playMusic(const std::string& name, double volume) {
    music_ = name;
    musicVolume_ = volume;
}

double HeadlessHost::random() {
    // The sequence depends on the seed and on how many draws came before, so an extra call shifts
    // every later value.
    return std::uniform_real_distribution<double>(0.0, 1.0)(rng_);
}

void HeadlessHost::log(const std::string& tag) {
    log_.push_back(tag);
    std::cerr << "log: " << tag << "\n";
}

}  // namespace vessamire
