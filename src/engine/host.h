#pragma once
// The one door to the platform. Everything slow or platform-bound (window,
// events, disk, network, sound, clock) lives behind this class; results of
// asynchronous work are delivered between frames, on the game's thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vessamire {

class Bitmap;
class Engine;

// A persistent key-value store. `data` is a JSON object; changes reach the
// disk only through flush(). A store that cannot be read or written keeps
// working in memory.
//
// flush() takes the data as it is at that moment; the write itself waits for
// the end of the frame (Host::writeFlushedStores), so the flushes of one frame
// cost one write, of the last of them, and each is on disk before the next
// frame begins.
class Store {
public:
    explicit Store(std::string name) : name_(std::move(name)) {}
    virtual ~Store() = default;
    nlohmann::json data = nlohmann::json::object();
    // Called once another copy of the game (another tab of the browser game)
    // wrote this store and `data` has taken that in, so that what the game
    // keeps of it elsewhere can follow.
    std::function<void()> onChangedElsewhere;
    // False when the data cannot be written at all (it stays in memory); a
    // write that fails at the end of the frame is reported in the log.
    bool flush();
    // Writes what the last flush took, if any is waiting. False when the write failed.
    bool writeFlushed();
    // flush() and its write at once, for tools and tests that have no frame.
    bool writeNow() { return flush() && writeFlushed(); }
    bool flushWaiting() const { return flushed_.has_value(); }
    // Writes attempted since the store was made.
    long writes() const { return writes_; }
    const std::string& name() const { return name_; }

protected:
    // The text the data is stored as, or nullopt (reported) when it cannot be written.
    virtual std::optional<std::string> encode() = 0;
    virtual bool write(const std::string& text) = 0;

private:
    std::string name_;
    std::optional<std::string> flushed_;
    long writes_ = 0;
};

// What a running background job may ask and tell (host.h's startJob).
class JobControl {
public:
    virtual ~JobControl() = default;
    // Set once the job was cancelled: its answer is no longer wanted. Long work polls it (or
    // hands it to what does).
    virtual const std::atomic<bool>& cancelled() const = 0;
    // Where the job has got to; the game hears the latest of it between frames.
    virtual void progress(const std::string& bytes) = 0;
    // Threads the job may keep busy (the frame keeps one of the machine's cores).
    virtual int threads() const = 0;
};

// Work too slow for a frame: a function of bytes to bytes. `run` is what a host runs in this
// program; the browser's host runs the function of the same `kind` in a worker of its own.
struct Job {
    std::string kind;
    std::string input;
    std::function<std::string(const std::string& input, JobControl& control)> run;
};

// What a job's starter hears, between frames on the game's thread: its progress, and once its
// answer (ok false with the reason when it failed). A cancelled job is heard from no more.
struct JobEvents {
    std::function<void(const std::string& bytes)> progress;
    std::function<void(bool ok, const std::string& bytes)> done;
};

struct HttpResult {
    bool ok = false;
    std::string body;   // reply text when ok
    std::string error;  // failure description otherwise
    int status = 0;     // the HTTP status when the server answered; 0 when nothing came back
    // The reply's headers (of the last reply, after redirects), names in lower case; a
    // header sent more than once holds its values joined by ", ".
    std::map<std::string, std::string> headers;

    // The value of a header by its name in any case, or nullopt.
    std::optional<std::string> header(std::string name) const;
    // Takes one "Name: value" line of a reply's head; a status line ("HTTP/...") starts
    // a new reply's headers, as a redirect's reply is followed by the next.
    void addHeaderLine(std::string_view line);
};

class Host {
public:
    virtual ~Host() = default;

    // Window and platform.
    virtual int stageWidth() const = 0;
    virtual int stageHeight() const = 0;
    // Interactive full-screen request; false when refused.
    virtual bool requestFullScreen() { return false; }
    virtual int fullScreenWidth() const { return stageWidth(); }
    virtual int fullScreenHeight() const { return stageHeight(); }
    // Whether the screen stays landscape however the device is held, as an
    // installed app's does; a browser tab's turns with the device.
    virtual bool lockedToLandscape() const { return true; }
    virtual void setFitMode() {}
    virtual bool hasFocus() const { return true; }
    virtual bool isFullScreen() const { return false; }
    virtual std::string manufacturer() const = 0;
    virtual std::string osDescription() const = 0;
    virtual std::string loadAddress() const { return ""; }
    virtual double bytesLoaded() const { return 1; }
    virtual double bytesTotal() const { return 1; }
    // Device orientation, where the host has one ("default", "upsideDown",
    // "rotatedLeft", "rotatedRight"); nullopt otherwise.
    virtual std::optional<std::string> orientation() const { return std::nullopt; }
    virtual bool setOrientation(const std::string&) { return false; }
    // The callback answers whether a change to the given orientation may happen.
    virtual bool onOrientationChanging(std::function<bool(const std::string&)>) { return false; }
    // Host key code for a device key name ("BACK", "MENU", "SEARCH"); 0 when absent.
    virtual int keyCode(const std::string& name) const { (void)name; return 0; }
    virtual void setCursor(const std::string& shape) { (void)shape; }

    // Runs the platform's events into the engine (listeners and Input).
    virtual void pumpEvents(Engine& engine) = 0;
    // Shows the logical screen at the whole-number scale.
    virtual void present(const Bitmap& screen, int scale) = 0;

    // Stores, by name; the same object for the same name.
    virtual Store& store(const std::string& name) = 0;
    // The end of every frame: each store's waiting flush is written.
    virtual void writeFlushedStores() = 0;

    // HTTP GET; the callback runs between frames.
    virtual void httpGet(const std::string& url, std::function<void(const HttpResult&)> done) = 0;
    virtual void openUrl(const std::string& url) = 0;

    // File dialogs; callbacks run between frames. A cancel calls back with
    // false / nullopt and changes nothing.
    virtual void saveFileDialog(const std::string& suggestedName, std::string bytes,
                                std::function<void(bool saved)> done) = 0;
    virtual void openFileDialog(std::function<void(std::optional<std::string> bytes)> done) = 0;

    // The clipboard: text put there for the player to paste elsewhere, and the text the player
    // pastes into the game (asked for on Ctrl+V; the answer comes between frames, none when the
    // clipboard holds no text). A browser answers with the page's paste event, so the key that
    // asks must not be consumed.
    virtual void setClipboardText(const std::string& text) { (void)text; }
    virtual void requestClipboardText(std::function<void(std::optional<std::string> text)> done) {
        (void)done;
    }

    // Background work, off the frame: returns the job's id (from 1), or 0 when this host runs
    // none. cancelJob of an id that is done or unknown does nothing.
    virtual int startJob(Job job, JobEvents events) {
        (void)job;
        (void)events;
        return 0;
    }
    virtual void cancelJob(int id) { (void)id; }

    // Sound. Channels are ids >= 0; -1 means nothing plays (no device).
    // repeats: how many times the sound plays, each time from offsetMs.
    virtual bool soundAvailable() const = 0;
    virtual int playSound(const std::string& name, double offsetMs, int repeats, double volume) = 0;
    virtual void setChannelVolume(int channel, double volume) = 0;
    virtual void stopChannel(int channel) = 0;
    virtual bool channelPlaying(int channel) const = 0;
    virtual void playMusic(const std::string& name, double volume) = 0;
    virtual void setMusicVolume(double volume) = 0;
    virtual void stopMusic() = 0;
    // iOS-style ambient mode (mixes with other audio); false where unsupported.
    virtual bool setAmbientAudio() { return false; }

    // Milliseconds since the epoch.
    virtual double nowMs() const = 0;
    // Uniform in [0, 1).
    virtual double random() = 0;
    // Development log; players never see it.
    virtual void log(const std::string& tag) = 0;
};

}  // namespace vessamire
