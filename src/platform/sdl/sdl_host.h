#pragma once
// The desktop host: an SDL2 window showing the logical screen at a
// whole-number scale, SDL input and audio, stores as JSON files in the
// user's data directory, HTTP through curl and the desktop's file chooser.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "engine/host.h"
#include "engine/input.h"
#include "platform/curl_http.h"
#include "platform/file_dialog.h"
#include "platform/file_store.h"
#include "platform/thread_jobs.h"
#include "platform/options.h"
#include "platform/fit_mode.h"
#include "platform/sdl/script_recorder.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Cursor;
union SDL_Event;
struct SDL_WindowEvent;
struct SDL_KeyboardEvent;
struct SDL_TouchFingerEvent;
struct _SDL_GameController;

namespace vessamire {

namespace platform {
class Mixer;
}

class SdlHost : public Host {
public:
    // Opens the window (throws std::runtime_error when SDL's video cannot
    // start) and the sound device (its absence is logged; the game runs silent).
    // The debug log goes to `logSink`, or to stderr when none is given.
    explicit SdlHost(const HostOptions& options, LogFunction logSink = {});
    ~SdlHost() override;
    SdlHost(const SdlHost&) = delete;
    SdlHost& operator=(const SdlHost&) = delete;

    // Calls `step` (one whole frame) 60 times a second until the window is
    // closed. A machine that falls behind runs the missed frames, a few at
    // most, then carries on from the present moment (FrameClock).
    void run(const std::function<void()>& step);
    bool quitRequested() const { return quit_; }
    void requestQuit() { quit_ = true; }

    static constexpr int kFramesPerSecond = 60;
    static constexpr int kMaxCatchUpFrames = 5;

    const std::string& dataDir() const { return dataDir_; }
    SDL_Window* window() const { return window_; }
    // Where the last presented picture sits in the renderer's output.
    const FitPlacement& placement() const { return fit_; }
    // Pictures sent to the window: a frame that draws what is already shown sends none.
    long picturesShown() const { return picturesShown_; }
    // Bytes held to tell a changed picture from the one on screen.
    size_t shownBytes() const { return shown_.capacity() * sizeof(uint32_t); }

    int stageWidth() const override;
    int stageHeight() const override;
    bool requestFullScreen() override;
    int fullScreenWidth() const override;
    int fullScreenHeight() const override;
    bool hasFocus() const override { return focus_; }
    bool isFullScreen() const override;
    std::string manufacturer() const override;
    std::string osDescription() const override;
    std::string loadAddress() const override { return options_.loadAddress; }
    int keyCode(const std::string& name) const override;
    void setCursor(const std::string& shape) override;

    void pumpEvents(Engine& engine) override;
    void setClipboardText(const std::string& text) override;
    void requestClipboardText(std::function<void(std::optional<std::string>)> done) override;
    void present(const Bitmap& screen, int scale) override;

    Store& store(const std::string& name) override;
    void writeFlushedStores() override;

    void httpGet(const std::string& url, std::function<void(const HttpResult&)> done) override;
    void openUrl(const std::string& url) override;
    void saveFileDialog(const std::string& suggestedName, std::string bytes,
                        std::function<void(bool saved)> done) override;
    void openFileDialog(std::function<void(std::optional<std::string> bytes)> done) override;

    bool soundAvailable() const override { return audioDevice_ != 0; }
    int playSound(const std::string& name, double offsetMs, int repeats, double volume) override;
    void setChannelVolume(int channel, double volume) override;
    void stopChannel(int channel) override;
    bool channelPlaying(int channel) const override;
    void playMusic(const std::string& name, double volume) override;
    void setMusicVolume(double volume) override;
    void stopMusic() override;

    // Background jobs on threads; their news comes at the next pumpEvents.
    int startJob(Job job, JobEvents events) override;
    void cancelJob(int id) override { jobs_.cancel(id); }

    double nowMs() const override;
    double random() override;
    void log(const std::string& tag) override;

    // Whether the machine has a graphics device OpenGL could draw with, going by
    // the device files under `devices`.
    static bool hasGraphicsDevice(const std::string& devices = "/dev");
    // Whether an OpenGL renderer string names one of Mesa's processor-drawn renderers.
    static bool softwareGlRenderer(std::string_view glRenderer);

private:
    // Clipboard texts read on request, handed over at the next pumpEvents.
    std::deque<std::function<void()>> clipboardAnswers_;
    bool openGlOnTheProcessor() const;
    void openAudio();
    int soundId(const std::string& name);
    [[noreturn]] void failStart(const std::string& what);
    // Events, by family.
    void handle(const SDL_Event& ev, Engine& engine);
    void handleWindow(const SDL_WindowEvent& w, Engine& engine);
    void handleRenderReset(bool deviceLost);
    void handleKey(const SDL_KeyboardEvent& k, Engine& engine);
    void handleMouse(const SDL_Event& ev, Engine& engine);
    void handleFinger(const SDL_TouchFingerEvent& f, Engine& engine);
    void handlePad(const SDL_Event& ev, Engine& engine);
    void startRecording();
    std::string scriptKeyName(int code) const;
    // Window coordinates (as SDL reports the pointer) to logical pixels.
    LogicalPoint toLogical(double windowX, double windowY) const;
    // The picture's room in pixels: the renderer's output, or the window's size when it cannot say.
    void outputSize(int& w, int& h) const;
    FitPlacement placementFor(int logicalW, int logicalH) const;
    void keepWholePictureInWindow(int pictureW, int pictureH);
    bool pictureChanged(const Bitmap& screen);
    void waitForNextFrame(double waitMs);

    HostOptions options_;
    LogFunction logSink_;
    std::string dataDir_;
    bool apple_ = false, android_ = false;

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int textureW_ = 0, textureH_ = 0;
    FitPlacement fit_;
    int logicalW_ = 0, logicalH_ = 0;  // of the last presented picture
    std::vector<uint32_t> shown_;      // the picture on screen
    int shownW_ = 0, shownH_ = 0, shownOutW_ = 0, shownOutH_ = 0;
    bool repaint_ = true;  // the window needs the picture again, changed or not
    bool trimmed_ = false;  // start-up's freed memory handed back
    long picturesShown_ = 0;

    SDL_Cursor* arrow_ = nullptr;
    SDL_Cursor* hand_ = nullptr;
    std::string cursor_ = "auto";

    bool focus_ = true;
    bool quit_ = false;
    bool fingerDown_ = false;
    int64_t finger_ = 0;
    // Game controllers plugged in, by SDL's instance id, with what each holds.
    struct Pad {
        _SDL_GameController* controller = nullptr;
        unsigned held = 0;  // a bit per PadButton
        double axes[kPadAxes] = {};
    };
    std::map<int, Pad> pads_;

    struct AudioOut;
    uint32_t audioDevice_ = 0;
    std::unique_ptr<platform::Mixer> mixer_;
    std::unique_ptr<AudioOut> audioOut_;
    std::map<std::string, int> sounds_;  // game name -> mixer id, -1 when it failed

    std::map<std::string, std::unique_ptr<FileStore>> stores_;
    CurlHttp http_;
    FileDialog dialogs_;
    std::mt19937_64 rng_;
    std::unique_ptr<ScriptRecorder> recorder_;  // with --record
    // Last, so that its threads stop before anything else of the host goes.
    ThreadJobs jobs_;
};

}  // namespace vessamire
