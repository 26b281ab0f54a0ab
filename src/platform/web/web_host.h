#pragma once
// The browser host (Emscripten): the logical screen on a canvas at the largest
// whole-number scale that fits the page, html5.h input, Web Audio, stores in
// local storage, HTTP through fetch, a download and a file input for the
// dialogs, links in new tabs, the page's address as the load address. The
// page's own script (web/host.js) holds the browser objects; this class speaks
// to it.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/host.h"
#include "engine/input.h"
#include "platform/fit_mode.h"

namespace vessamire {

// A store kept as one JSON text under "vessamire:NAME" in local storage.
class WebStore : public Store {
public:
    WebStore(const std::string& name, std::function<void(const std::string&)> log);
    // Another tab of the game wrote this store: its data is taken in, so that this
    // tab's next flush keeps it instead of writing an older copy over it.
    void changedElsewhere();
    // Where a damaged value was set aside, empty when none was.
    const std::string& movedAside() const { return movedAside_; }
    static std::string keyFor(const std::string& name) { return "vessamire:" + name; }

protected:
    std::optional<std::string> encode() override;
    // Local storage writes at once; a refusal (private mode, full) leaves the data in memory.
    bool write(const std::string& text) override;

private:
    void report(const std::string& what) const;
    // The stored text's reason for not being a store, or null when `out` now holds it.
    static const char* parse(const std::string& text, nlohmann::json& out);
    std::function<void(const std::string&)> log_;
    std::string movedAside_;
    bool keepOriginal_ = false;  // a damaged value that could not be moved aside
};

class WebHost : public Host {
public:
    WebHost();
    ~WebHost() override;
    static WebHost* instance() { return instance_; }

    // A setting the page gives (window.VESSAMIRE_SETTINGS), empty when absent.
    static std::string pageSetting(const std::string& name);
    // Shows a failure on the page itself, over the game.
    static void showFatal(const std::string& message);
    // Where a w x h picture goes in a page of pageW x pageH device pixels: the
    // desktop's whole-number fit, centred both ways.
    static FitPlacement placeInPage(int pageW, int pageH, int w, int h);

    int stageWidth() const override;
    int stageHeight() const override;
    bool requestFullScreen() override { return false; }  // only a gesture may ask
    // The page never locks the screen's orientation: it is laid out as it is held.
    bool lockedToLandscape() const override { return false; }
    bool hasFocus() const override { return focus_; }
    bool isFullScreen() const override;
    std::string manufacturer() const override;
    std::string osDescription() const override;
    std::string loadAddress() const override;
    double bytesLoaded() const override;
    double bytesTotal() const override;
    int keyCode(const std::string& name) const override;
    void setCursor(const std::string& shape) override;

    void pumpEvents(Engine& engine) override;
    void present(const Bitmap& screen, int scale) override;

    Store& store(const std::string& name) override;
    void writeFlushedStores() override;
    void httpGet(const std::string& url, std::function<void(const HttpResult&)> done) override;
    void openUrl(const std::string& url) override;
    void saveFileDialog(const std::string& suggestedName, std::string bytes,
                        std::function<void(bool saved)> done) override;
    void openFileDialog(std::function<void(std::optional<std::string> bytes)> done) override;

    bool soundAvailable() const override;
    int playSound(const std::string& name, double offsetMs, int repeats, double volume) override;
    void setChannelVolume(int channel, double volume) override;
    void stopChannel(int channel) override;
    bool channelPlaying(int channel) const override;
    void playMusic(const std::string& name, double volume) override;
    void setMusicVolume(double volume) override;
    void stopMusic() override;

    // Background jobs, each in a worker of the page (vessamire_jobs.js); a cancel ends the worker.
    int startJob(Job job, JobEvents events) override;
    void cancelJob(int id) override;
    // From a worker: a job's progress ('p'), answer ('d') or failure ('f'), the tag first.
    void jobReplied(int id, std::string reply);
    // From the page: the job's worker did not load, or died.
    void jobWorkerFailed(int id, std::string why);

    double nowMs() const override;
    double random() override;
    void log(const std::string& tag) override;

    // From the page: a picked file's bytes, or the picker closed without one.
    void fileOpened(int request, std::string bytes);
    void storeChangedElsewhere(const std::string& key);
    void fileCancelled(int request);
    // From the page's paste event: the text pasted.
    void pasted(std::string text);

    void setClipboardText(const std::string& text) override;
    void requestClipboardText(std::function<void(std::optional<std::string>)> done) override;
    // From fetch: a finished request.
    void httpDone(int request, HttpResult result);

    // Browser events, delivered to the game at once (between frames) so that a
    // listener's consumption can stop the browser's default action.
    bool keyEvent(bool down, int keyCode, bool ctrl, bool shift, bool alt, bool repeat);
    bool mouseEvent(int kind, int button, double clientX, double clientY);  // kind: 0 down, 1 up, 2 move
    bool touchEvent(int kind, long id, double clientX, double clientY);     // kind: 0 start, 1 move, 2 end
    void focusEvent(bool gained);

private:
    LogicalPoint toLogical(double clientX, double clientY) const;
    void pollPads(Engine& engine);
    // The game, from the moment it is built (events before then have nothing to reach).
    Engine* engine() const;

    static WebHost* instance_;
    bool focus_ = true;
    FitPlacement fit_;  // of the last picture presented
    int presentedW_ = 0, presentedH_ = 0;
    double devicePixelRatio_ = 1;
    std::vector<uint8_t> rgba_;
    unsigned padHeld_ = 0;  // a bit per PadButton, as last read
    double padAxes_[kPadAxes] = {};
    bool fingerDown_ = false;
    long finger_ = 0;
    double lastTouchMs_ = -1e9;

    std::map<std::string, std::unique_ptr<WebStore>> stores_;
    // Asked for on Ctrl+V; answered by the paste event that follows the key.
    std::vector<std::function<void(std::optional<std::string>)>> pasteWaiting_;
    int nextRequest_ = 1;
    std::map<int, std::function<void(const HttpResult&)>> http_;
    std::map<int, std::function<void(std::optional<std::string>)>> opens_;
    std::deque<std::function<void(Engine&)>> pending_;  // results waiting for the next frame
    // Jobs in flight, each with its worker; a worker whose job is done waits for the next.
    struct RunningJob {
        int worker = -1;
        JobEvents events;
    };
    std::map<int, RunningJob> jobs_;
    int idleWorker_ = -1;
    int nextJob_ = 1;
    std::mt19937_64 rng_;
};

}  // namespace vessamire
