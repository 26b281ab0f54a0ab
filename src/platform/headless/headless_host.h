#pragma once
// Deterministic host for scripted runs and tests: no window, no audio device,
// fixed seed, a clock that advances one frame per frame, scripted events.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/host.h"
#include "platform/options.h"
#include "platform/thread_jobs.h"

namespace vessamire {

class CurlHttp;

class HeadlessHost : public Host {
public:
    // A channel's volume at each presented frame while it played. Only the
    // frames where it changed are kept: the turning sound never ends, and
    // mostly sits still at one volume.
    class VolumeTrack {
    public:
        void push_back(double volume);
        size_t size() const { return frames_; }
        bool empty() const { return frames_ == 0; }
        // The volume at frame i of the channel (0 for its first presented frame).
        double operator[](size_t i) const;
        double back() const { return changes_.empty() ? 0.0 : changes_.back().volume; }
        // How many changes are held, the first volume included.
        size_t changes() const { return changes_.size(); }

    private:
        struct Change {
            size_t frame;
            double volume;
        };
        std::vector<Change> changes_;
        size_t frames_ = 0;
    };

    // A channel the game asked for, as a tester sees it.
    struct Channel {
        int id = 0;
        std::string name;
        double offsetMs = 0;
        int repeats = 1;
        double volume = 0;
        long startFrame = 0;
        long endFrame = -1;          // -1: still playing
        VolumeTrack volumes;          // volume at each presented frame
    };
    struct PendingHttp {
        std::string url;
        std::function<void(const HttpResult&)> done;
    };
    enum class DialogKind { None, Save, Open };

    explicit HeadlessHost(const HostOptions& options);
    ~HeadlessHost() override;

    int stageWidth() const override { return opts_.windowWidth; }
    int stageHeight() const override { return opts_.windowHeight; }
    bool requestFullScreen() override { fullScreen_ = true; return true; }
    bool isFullScreen() const override { return fullScreen_; }
    bool hasFocus() const override { return focus_; }
    std::string manufacturer() const override;
    std::string osDescription() const override;
    std::string loadAddress() const override { return opts_.loadAddress; }
    int keyCode(const std::string& name) const override;
    void setCursor(const std::string& shape) override { cursor_ = shape; }
    const std::string& cursor() const { return cursor_; }

    void pumpEvents(Engine& engine) override;
    void present(const Bitmap& screen, int scale) override;

    Store& store(const std::string& name) override;
    void writeFlushedStores() override;
    const std::string& dataDir() const { return dataDir_; }

    void httpGet(const std::string& url, std::function<void(const HttpResult&)> done) override;
    void openUrl(const std::string& url) override { openedUrls_.push_back(url); }
    void saveFileDialog(const std::string& suggestedName, std::string bytes, std::function<void(bool)> done) override;
    void openFileDialog(std::function<void(std::optional<std::string>)> done) override;

    bool soundAvailable() const override { return true; }
    int playSound(const std::string& name, double offsetMs, int repeats, double volume) override;
    void setChannelVolume(int channel, double volume) override;
    void stopChannel(int channel) override;
    bool channelPlaying(int channel) const override;
    void playMusic(const std::string& name, double volume) override;
    void setMusicVolume(double volume) override { musicVolume_ = volume; }
    void stopMusic() override { music_.clear(); }

    // Background jobs run on threads, as on the desktop; their news waits for the next pumpEvents.
    int startJob(Job job, JobEvents events) override { return jobs_.start(std::move(job), std::move(events)); }
    void cancelJob(int id) override { jobs_.cancel(id); }
    int jobsInFlight() const { return jobs_.inFlight(); }
    // Waits up to timeoutMs for a job to tell or finish (delivered at the next pumpEvents).
    bool waitForJobs(int timeoutMs) { return jobs_.waitForNews(timeoutMs); }
    // A recorded game's replay: job news reaches the game only where the script releases it,
    // each release waiting up to `waitMs` for the news to come.
    void holdJobNews(int waitMs) {
        jobs_.hold();
        jobWaitMs_ = waitMs;
    }
    bool jobNewsHeld() const { return jobs_.holding(); }
    int jobWaitMs() const { return jobWaitMs_; }
    ThreadJobs::Release releaseJobTell(int id, const std::string& bytes) { return jobs_.releaseTell(id, bytes, jobWaitMs_); }
    ThreadJobs::Release releaseJobAnswer(int id, bool& ok, std::string& answer) {
        return jobs_.releaseAnswer(id, jobWaitMs_, ok, answer);
    }

    double nowMs() const override { return now_; }
    double random() override;
    void log(const std::string& tag) override;

    // Scripted input, delivered at the next pumpEvents, in order.
    void queue(std::function<void(Engine&)> event) { events_.push_back(std::move(event)); }
    void setFocus(bool on) { focus_ = on; }

    void setClipboardText(const std::string& text) override { clipboard_ = text; }
    void clearClipboard() { clipboard_.reset(); }
    void requestClipboardText(std::function<void(std::optional<std::string>)> done) override {
        results_.push_back([this, done = std::move(done)] { done(clipboard_); });
    }
    const std::optional<std::string>& clipboard() const { return clipboard_; }

    // Scripted HTTP and dialogs. Return false when nothing is pending.
    bool httpReply(const std::string& body);
    // A failure with an HTTP status is a server's error reply; 0 is no reply at all.
    bool httpFail(const std::string& error = "scripted failure", int status = 0);
    // Answers the oldest request with this result, as the network would.
    bool httpAnswer(HttpResult result);
    bool filePick(const std::string& path, std::string& error);
    bool fileCancel();
    DialogKind pendingDialog() const { return dialog_; }

    const std::deque<PendingHttp>& pendingHttp() const { return http_; }
    // Requests not yet answered, scripted or on the network, oldest first.
    std::vector<std::string> pendingHttpUrls() const;
    // Real HTTP: waits up to timeoutMs for network activity (nothing is delivered;
    // that happens at the next pumpEvents). Scripted HTTP returns at once.
    void waitForHttp(int timeoutMs);
    bool scriptedHttp() const { return !curl_; }
    const std::vector<std::string>& openedUrls() const { return openedUrls_; }
    const std::map<int, Channel>& channels() const { return channels_; }
    const std::string& music() const { return music_; }
    double musicVolume() const { return musicVolume_; }
    const std::vector<std::string>& logLines() const { return log_; }
    long presentedFrames() const { return frame_; }

private:
    double soundMs(const std::string& name);
    HostOptions opts_;
    std::string dataDir_;
    bool ownsDataDir_ = false;
    std::map<std::string, std::unique_ptr<Store>> stores_;
    std::deque<std::function<void(Engine&)>> events_;
    std::deque<std::function<void()>> results_;  // delivered at the next pump
    std::deque<PendingHttp> http_;
    std::unique_ptr<CurlHttp> curl_;
    DialogKind dialog_ = DialogKind::None;
    std::string saveBytes_;
    std::function<void(bool)> saveDone_;
    std::function<void(std::optional<std::string>)> openDone_;
    std::map<int, Channel> channels_;
    std::map<std::string, double> soundLengths_;
    int nextChannel_ = 0;
    std::string music_;
    double musicVolume_ = 0;
    std::vector<std::string> openedUrls_, log_;
    std::string cursor_ = "auto";
    std::mt19937_64 rng_;
    double now_;
    long frame_ = 0;
    bool focus_ = true, fullScreen_ = false;
    std::optional<std::string> clipboard_;
    int jobWaitMs_ = 0;
    // Last, so that its threads stop before anything else of the host goes.
    ThreadJobs jobs_;
};

}  // namespace vessamire
