#include "platform/sdl/sdl_host.h"

#include <SDL.h>
#include <dlfcn.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <cstdio>
#include <stdexcept>

#include "platform/sound_assets.h"
#include "engine/bitmap.h"
#include "engine/engine.h"
#include "engine/frame_clock.h"
#include "platform/link_check.h"
#include "platform/mixer.h"
#include "platform/sdl/sdl_keys.h"

namespace vessamire {

namespace {

std::string sdlError() {
    const char* e = SDL_GetError();
    return e && *e ? e : "unknown error";
}

// ALSA's library writes its own lines to stderr for every probe that finds no
// sound card; SDL's error already says why there is no device, once. Only
// where SDL would load ALSA anyway is it loaded here, to set its error handler.
extern "C" void quietAlsaError(const char*, int, const char*, int, const char*, ...) {}

void quietAlsa() {
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    static void* lib = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return;
    if (auto set = reinterpret_cast<SetHandler>(::dlsym(lib, "snd_lib_error_set_handler"))) set(quietAlsaError);
}

}  // namespace

// What the audio thread needs: it outlives the open device.
struct SdlHost::AudioOut {
    platform::Mixer* mixer = nullptr;
    int channels = 2;

    static void callback(void* user, Uint8* stream, int len) {
        auto* out = static_cast<AudioOut*>(user);
        int frames = len / static_cast<int>(sizeof(int16_t) * static_cast<size_t>(out->channels));
        out->mixer->mix(reinterpret_cast<int16_t*>(stream), frames, out->channels);
    }
};

SdlHost::SdlHost(const HostOptions& options, LogFunction logSink)
    : options_(options),
      logSink_(std::move(logSink)),
      dialogs_([this](const std::string& line) { log(line); }),
      rng_(std::random_device{}()) {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    // A tap arrives as finger events; SDL's copies of it as mouse events are
    // skipped (SDL_TOUCH_MOUSEID), and a mouse must not pose as a finger.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) throw std::runtime_error("SDL video: " + sdlError());

    std::string platformName = SDL_GetPlatform();
    apple_ = platformName == "Mac OS X" || platformName == "iOS";
    android_ = platformName == "Android";

    auto openWindow = [this] {
        return SDL_CreateWindow("Vessamire", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                std::max(1, options_.windowWidth), std::max(1, options_.windowHeight),
                                SDL_WINDOW_RESIZABLE);
    };
    window_ = openWindow();
    if (!window_) failStart("SDL window");
    // Presents wait for the display where the renderer can; the software one cannot.
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "1");
    // The software renderer draws into the window's own framebuffer. SDL would
    // otherwise show that framebuffer through an OpenGL texture, which on a
    // machine without a graphics driver loads a whole software GL stack (Mesa's
    // LLVM: some 100 MB resident) to copy a picture. An environment setting wins.
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    // Without a graphics device SDL's first choice would be OpenGL drawn by the
    // processor (Mesa's llvmpipe): some 100 MB resident to scale a picture that
    // SDL's own software renderer scales the same. A renderer asked for by name
    // (SDL_RENDER_DRIVER) is left to SDL.
    const bool rendererAsked = SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr;
    renderer_ = SDL_CreateRenderer(window_, -1, !rendererAsked && !hasGraphicsDevice() ? SDL_RENDERER_SOFTWARE : 0);
    // A device OpenGL does not drive (Mesa then falls back to llvmpipe) shows only
    // once OpenGL runs: the window is opened again without it. The libraries it
    // loaded stay, but not its buffers.
    if (renderer_ && !rendererAsked && openGlOnTheProcessor()) {
        SDL_DestroyRenderer(renderer_);
        SDL_DestroyWindow(window_);
        renderer_ = nullptr;
        window_ = openWindow();
        if (!window_) failStart("SDL window");
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) failStart("SDL renderer");
    // Game controllers are a way to play, not a need: without them the game runs on.
    // Those plugged in already arrive as device-added events, like any plugged in later.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) log("game controllers: none (" + sdlError() + ")");
    // Key presses only; no input method should swallow them.
    SDL_StopTextInput();
    focus_ = (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0;

    arrow_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    hand_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);

    if (!options_.dataDir.empty()) {
        dataDir_ = options_.dataDir;
    } else if (char* pref = SDL_GetPrefPath("vessamire", "vessamire")) {
        dataDir_ = pref;
        SDL_free(pref);
        while (dataDir_.size() > 1 && dataDir_.back() == '/') dataDir_.pop_back();
    } else {
        log("data dir: " + sdlError() + "; using the current directory");
        dataDir_ = ".";
    }
    std::string dirError;
    if (!ensureDirectory(dataDir_, &dirError)) log("data dir: " + dirError);

    openAudio();
    if (!options_.recordFile.empty()) startRecording();
}

// The destructor does not run for a constructor that throws: what was made goes here.
void SdlHost::failStart(const std::string& what) {
    const std::string e = sdlError();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    renderer_ = nullptr;
    window_ = nullptr;
    SDL_Quit();
    throw std::runtime_error(what + ": " + e);
}

// The recording starts with how to replay it: the same seed, clock, window and options, and
// a copy of the saves as they were, which the replay needs to start from the same progress.
void SdlHost::startRecording() {
    recorder_ = std::make_unique<ScriptRecorder>(options_.recordFile);
    const uint64_t seed = (static_cast<uint64_t>(std::random_device{}()) << 32) | std::random_device{}();
    rng_.seed(seed);
    namespace fs = std::filesystem;
    const std::string saves = options_.recordFile + ".data";
    std::error_code ec;
    fs::remove_all(saves, ec);
    fs::create_directories(saves, ec);
    for (const auto& e : fs::directory_iterator(dataDir_, ec))
        if (e.is_regular_file() && e.path().extension() == ".json")
            fs::copy_file(e.path(), fs::path(saves) / e.path().filename(), fs::copy_options::overwrite_existing, ec);
    if (ec) log("record: saves not copied: " + ec.message());

    std::string args = "--seed " + std::to_string(seed) + " --now " + scriptNumber(nowMs()) + " --window " +
                       std::to_string(stageWidth()) + "x" + std::to_string(stageHeight()) + " --scripted-http";
    auto add = [&](const char* opt, const std::string& v) {
        if (!v.empty()) args += std::string(" ") + opt + " '" + v + "'";
    };
    add("--manufacturer", options_.manufacturer.value_or(""));
    add("--os", options_.os.value_or(""));
    add("--load-address", options_.loadAddress);
    add("--stats-url", options_.statsUrl);
    add("--site-url", options_.siteUrl);
    add("--alert-url", options_.alertUrl);
    add("--pack", options_.packFile);
    add("--story", options_.storyFile);
    add("--code", options_.code);
    if (options_.level) args += " --level " + std::to_string(*options_.level);
    recorder_->comment("A game recorded with --record. Replay it on a copy of the saves:");
    recorder_->comment("  cp -r '" + saves + "' DIR && vessamire --headless --script '" + options_.recordFile +
                       "' --data-dir DIR " + args);
    recorder_->jobsHeld();
    // A headless run starts with the focus; a window may not have it yet.
    if (!focus_) recorder_->focus(false);
}

std::string SdlHost::scriptKeyName(int code) const {
    for (const char* device : {"BACK", "MENU", "SEARCH"})
        if (deviceKeyCode(device) == code) return device;
    return keyName(code);
}

SdlHost::~SdlHost() {
    // A flush asked for outside any frame still reaches the disk.
    writeFlushedStores();
    if (audioDevice_) SDL_CloseAudioDevice(audioDevice_);
    mixer_.reset();
    audioOut_.reset();
    if (arrow_) SDL_FreeCursor(arrow_);
    if (hand_) SDL_FreeCursor(hand_);
    for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad.controller);
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
}

bool SdlHost::hasGraphicsDevice(const std::string& devices) {
#if defined(__linux__) && !defined(__ANDROID__)
    // Mesa's drivers draw through the kernel's render or card nodes, NVIDIA's
    // through its control device, Windows' Linux subsystem through its DirectX
    // device; one the player may not open is no use either. (Android's drivers
    // are the vendors' own, with devices of their own.)
    auto usable = [](const std::string& path) { return ::access(path.c_str(), R_OK | W_OK) == 0; };
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(devices + "/dri", ec)) {
        const std::string name = e.path().filename().string();
        if ((name.rfind("renderD", 0) == 0 || name.rfind("card", 0) == 0) && usable(e.path().string())) return true;
    }
    return usable(devices + "/nvidiactl") || usable(devices + "/dxg");
#else
    (void)devices;
    return true;
#endif
}

bool SdlHost::softwareGlRenderer(std::string_view glRenderer) {
    for (std::string_view mesa : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"})
        if (glRenderer.find(mesa) != std::string_view::npos) return true;
    return false;
}

bool SdlHost::openGlOnTheProcessor() const {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer_, &info) != 0 || !info.name) return false;
    if (std::string_view(info.name).rfind("opengl", 0) != 0) return false;
    // The renderer's context is current once it is made.
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned kGlRenderer = 0x1F01;
    const unsigned char* name = getString ? getString(kGlRenderer) : nullptr;
    return name && softwareGlRenderer(reinterpret_cast<const char*>(name));
}

// ---- sound

void SdlHost::openAudio() {
    quietAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log("audio device: none, the game runs silent (" + sdlError() + ")");
        return;
    }
    auto target = std::make_unique<AudioOut>();
    SDL_AudioSpec want{}, have{};
    want.freq = platform::Mixer::kDefaultRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = AudioOut::callback;
    want.userdata = target.get();
    SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                                                SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (dev == 0) {
        log("audio device: none, the game runs silent (" + sdlError() + ")");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    mixer_ = std::make_unique<platform::Mixer>(have.freq);
    target->mixer = mixer_.get();
    target->channels = std::max<int>(1, have.channels);
    audioOut_ = std::move(target);
    audioDevice_ = dev;
    // Decoded on the mixer's own thread, so the first picture does not wait for them.
    for (const char* name : {"rotate", "complete", "music"}) soundId(name);
    SDL_PauseAudioDevice(dev, 0);
}

int SdlHost::soundId(const std::string& name) {
    auto it = sounds_.find(name);
    if (it != sounds_.end()) return it->second;
    int id = -1;
    if (mixer_) {
        if (auto bytes = platform::soundAsset(name)) {
            try {
                // The music plays straight from the embedded bytes: held whole at
                // the output rate it would take megabytes.
                id = mixer_->loadEmbedded(*bytes);
            } catch (const std::exception& e) {
                log("sound " + name + ": " + e.what());
            }
        } else {
            log("sound " + name + ": no asset " + platform::soundAssetName(name));
        }
    }
    sounds_[name] = id;
    return id;
}

int SdlHost::playSound(const std::string& name, double offsetMs, int repeats, double volume) {
    if (!mixer_) return -1;
    int id = soundId(name);
    return id < 0 ? -1 : mixer_->play(id, offsetMs, repeats, volume);
}

void SdlHost::setChannelVolume(int channel, double volume) {
    if (mixer_) mixer_->setVolume(channel, volume);
}

void SdlHost::stopChannel(int channel) {
    if (mixer_) mixer_->stop(channel);
}

bool SdlHost::channelPlaying(int channel) const { return mixer_ && mixer_->isPlaying(channel); }

void SdlHost::playMusic(const std::string& name, double volume) {
    if (!mixer_) return;
    int id = soundId(name);
    if (id < 0) return;
    mixer_->setMusicVolume(volume);
    mixer_->startMusic(id);
}

void SdlHost::setMusicVolume(double volume) {
    if (mixer_) mixer_->setMusicVolume(volume);
}

void SdlHost::stopMusic() {
    if (mixer_) mixer_->stopMusic();
}

// ---- window and platform

int SdlHost::stageWidth() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return w;
}

int SdlHost::stageHeight() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return h;
}

bool SdlHost::requestFullScreen() { return SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0; }

int SdlHost::fullScreenWidth() const {
    SDL_DisplayMode mode;
    int display = std::max(0, SDL_GetWindowDisplayIndex(window_));
    return SDL_GetDesktopDisplayMode(display, &mode) == 0 ? mode.w : stageWidth();
}

int SdlHost::fullScreenHeight() const {
    SDL_DisplayMode mode;
    int display = std::max(0, SDL_GetWindowDisplayIndex(window_));
    return SDL_GetDesktopDisplayMode(display, &mode) == 0 ? mode.h : stageHeight();
}

bool SdlHost::isFullScreen() const {
    return (SDL_GetWindowFlags(window_) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) != 0;
}

std::string SdlHost::manufacturer() const {
    if (options_.manufacturer) return *options_.manufacturer;
    return std::string("SDL ") + SDL_GetPlatform();
}

std::string SdlHost::osDescription() const {
    if (options_.os) return *options_.os;
    struct utsname u;
    if (uname(&u) == 0) return std::string(u.sysname) + " " + u.release;
    return SDL_GetPlatform();
}

int SdlHost::keyCode(const std::string& name) const { return deviceKeyCode(name); }

void SdlHost::setCursor(const std::string& shape) {
    if (shape == cursor_) return;
    cursor_ = shape;
    SDL_Cursor* c = shape == "button" ? hand_ : arrow_;
    if (c) SDL_SetCursor(c);
}

// ---- drawing

void SdlHost::outputSize(int& w, int& h) const {
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0) SDL_GetWindowSize(window_, &w, &h);
}

FitPlacement SdlHost::placementFor(int logicalW, int logicalH) const {
    int outW = 0, outH = 0;
    outputSize(outW, outH);
    return fitPlacement(outW, outH, logicalW, logicalH);
}

void SdlHost::present(const Bitmap& screen, int scale) {
    // The scale shown follows the window; the game's own scale only fixed its
    // logical size at start-up.
    (void)scale;
    int w = screen.width(), h = screen.height();
    if (w <= 0 || h <= 0) return;
    if (!pictureChanged(screen)) return;
    if (!texture_ || w != textureW_ || h != textureH_) {
        if (texture_) SDL_DestroyTexture(texture_);
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
        if (!texture_) {
            log("present: " + sdlError());
            textureW_ = textureH_ = 0;
            return;
        }
        SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
        textureW_ = w;
        textureH_ = h;
        keepWholePictureInWindow(w, h);
    }
    SDL_UpdateTexture(texture_, nullptr, screen.data(), w * static_cast<int>(sizeof(Pixel)));

    logicalW_ = w;
    logicalH_ = h;
    fit_ = placementFor(w, h);
    uint32_t bg = Engine::instance() ? Engine::instance()->backgroundColor : 0;
    SDL_SetRenderDrawColor(renderer_, (bg >> 16) & 0xFF, (bg >> 8) & 0xFF, bg & 0xFF, 0xFF);
    SDL_RenderClear(renderer_);
    SDL_Rect dst{fit_.x, fit_.y, fit_.w, fit_.h};
    SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
    SDL_RenderPresent(renderer_);
    ++picturesShown_;
}

// Below scale 1 the picture would lose its right and bottom edges, and with
// them buttons: the window may not shrink past the picture. SDL counts the
// minimum in window units, which on a high-density display are larger than pixels.
void SdlHost::keepWholePictureInWindow(int pictureW, int pictureH) {
    int winW = 1, winH = 1, outW = 1, outH = 1;
    SDL_GetWindowSize(window_, &winW, &winH);
    outputSize(outW, outH);
    if (outW <= 0 || outH <= 0) {
        outW = winW;
        outH = winH;
    }
    auto units = [](int pixels, int win, int out) {
        return static_cast<int>((static_cast<long long>(pixels) * win + out - 1) / out);
    };
    SDL_SetWindowMinimumSize(window_, std::max(1, units(pictureW, winW, outW)), std::max(1, units(pictureH, winH, outH)));
}

// Most frames of a calm scene draw the picture already on screen, and on a
// software renderer uploading, scaling and presenting it costs far more than
// the game's whole frame: a picture goes out only when it differs from the
// last one shown, or when the window needs it again.
bool SdlHost::pictureChanged(const Bitmap& screen) {
    // A window resized without an event to say so still gets its picture.
    int outW = 0, outH = 0;
    outputSize(outW, outH);
    if (outW != shownOutW_ || outH != shownOutH_) repaint_ = true;
    shownOutW_ = outW;
    shownOutH_ = outH;
    const size_t n = static_cast<size_t>(screen.width()) * static_cast<size_t>(screen.height());
    const bool same = !repaint_ && shownW_ == screen.width() && shownH_ == screen.height() &&
                      std::equal(screen.data(), screen.data() + n, shown_.begin());
    if (same) return false;
    if (n == shown_.size()) {
        std::copy(screen.data(), screen.data() + n, shown_.begin());
    } else {
        // A new size gets a copy of its own size: the loading screen's picture
        // is window-sized, and assigning the game's into it would keep all of that.
        shown_ = std::vector<uint32_t>(screen.data(), screen.data() + n);
    }
    shownW_ = screen.width();
    shownH_ = screen.height();
    repaint_ = false;
    return true;
}

LogicalPoint SdlHost::toLogical(double windowX, double windowY) const {
    int winW = 1, winH = 1, outW = 1, outH = 1;
    SDL_GetWindowSize(window_, &winW, &winH);
    outputSize(outW, outH);
    // High-density displays report the pointer in window units, smaller than pixels.
    double sx = winW > 0 ? static_cast<double>(outW) / winW : 1;
    double sy = winH > 0 ? static_cast<double>(outH) / winH : 1;
    FitPlacement fit = logicalW_ > 0 ? placementFor(logicalW_, logicalH_) : fit_;
    return windowToLogical(fit, windowX * sx, windowY * sy);
}

// ---- events

void SdlHost::setClipboardText(const std::string& text) {
    if (SDL_SetClipboardText(text.c_str()) != 0) log(std::string("clipboard: ") + SDL_GetError());
}

void SdlHost::requestClipboardText(std::function<void(std::optional<std::string>)> done) {
    std::optional<std::string> text;
    if (SDL_HasClipboardText()) {
        char* t = SDL_GetClipboardText();
        if (t && *t) text = std::string(t);
        SDL_free(t);
    }
    if (recorder_) recorder_->clipboardRead(text);
    clipboardAnswers_.push_back([done = std::move(done), text] { done(text); });
}

void SdlHost::pumpEvents(Engine& engine) {
    jobs_.deliver();
    while (!clipboardAnswers_.empty()) {
        auto answer = std::move(clipboardAnswers_.front());
        clipboardAnswers_.pop_front();
        answer();
    }
    if (mixer_) {
        for (const std::string& e : mixer_->takeErrors()) log("sound: " + e);
#ifdef __GLIBC__
        // Start-up's scratch memory (the loading screen's window-sized pictures,
        // the sounds' decoding in the mixer's own malloc arena) sits freed where
        // nothing reuses it; once the sounds are in, it goes back to the system.
        if (!trimmed_ && mixer_->loaded()) {
            malloc_trim(0);
            trimmed_ = true;
        }
#endif
    }
    if (logicalW_ == 0) {
        // Nothing presented yet: place the engine's screen for the pointer.
        logicalW_ = engine.width();
        logicalH_ = engine.height();
    }
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) handle(ev, engine);
    http_.poll();
    dialogs_.poll();
    if (recorder_) recorder_->endOfFrame();
}

void SdlHost::handle(const SDL_Event& ev, Engine& engine) {
    switch (ev.type) {
        case SDL_QUIT:
            quit_ = true;
            break;
        case SDL_WINDOWEVENT:
            handleWindow(ev.window, engine);
            break;
        case SDL_RENDER_DEVICE_RESET:
        case SDL_RENDER_TARGETS_RESET:
            handleRenderReset(ev.type == SDL_RENDER_DEVICE_RESET);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            handleKey(ev.key, engine);
            break;
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            handleMouse(ev, engine);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            handleFinger(ev.tfinger, engine);
            break;
        case SDL_CONTROLLERDEVICEADDED:
        case SDL_CONTROLLERDEVICEREMOVED:
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
        case SDL_CONTROLLERAXISMOTION:
            handlePad(ev, engine);
            break;
        default:
            break;
    }
}

void SdlHost::handleWindow(const SDL_WindowEvent& w, Engine& engine) {
    switch (w.event) {
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            repaint_ = true;  // the window's contents are gone or moved: show the picture again
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_FOCUS_LOST: {
            bool gained = w.event == SDL_WINDOWEVENT_FOCUS_GAINED;
            if (gained != focus_) {
                focus_ = gained;
                if (recorder_) recorder_->focus(gained);
                engine.deliverFocus(gained);
            }
            break;
        }
        default:
            break;
    }
}

void SdlHost::handleRenderReset(bool deviceLost) {
    if (deviceLost) {
        // The texture's contents went with the device; present() makes a new one. The old
        // one is still SDL's to free, and would stay on its list until the renderer goes.
        if (texture_) SDL_DestroyTexture(texture_);
        texture_ = nullptr;
        textureW_ = textureH_ = 0;
    }
    repaint_ = true;
}

void SdlHost::handleKey(const SDL_KeyboardEvent& k, Engine& engine) {
    KeyEvent e = gameKeyEvent(k.keysym, apple_);
    if (e.code == 0) return;
    if (k.type == SDL_KEYUP) {
        if (recorder_) recorder_->keyUp(scriptKeyName(e.code), e);
        engine.deliverKeyUp(e);
        return;
    }
    e.repeat = k.repeat != 0;
    if (recorder_) recorder_->keyDown(scriptKeyName(e.code), e);
    engine.deliverKeyDown(e);
    // Android's own action for an unclaimed back key: step away from the app.
    if (!e.consumed && android_ && e.code == DeviceKey::Back) SDL_MinimizeWindow(window_);
}

void SdlHost::handleMouse(const SDL_Event& ev, Engine& engine) {
    if (ev.type == SDL_MOUSEMOTION) {
        if (ev.motion.which == SDL_TOUCH_MOUSEID) return;
        auto p = toLogical(ev.motion.x, ev.motion.y);
        if (recorder_) recorder_->move(p.x, p.y);
        engine.deliverMouseMove(p.x, p.y);
        return;
    }
    const SDL_MouseButtonEvent& b = ev.button;
    if (b.which == SDL_TOUCH_MOUSEID) return;
    auto p = toLogical(b.x, b.y);
    MouseEvent e;
    e.x = p.x;
    e.y = p.y;
    if (ev.type == SDL_MOUSEBUTTONUP) {
        if (b.button != SDL_BUTTON_LEFT) return;
        if (recorder_) recorder_->release(p.x, p.y);
        engine.deliverMouseMove(p.x, p.y);
        engine.deliverMouseUp(p.x, p.y);
    } else if (b.button == SDL_BUTTON_LEFT) {
        if (recorder_) recorder_->press(p.x, p.y);
        engine.deliverMouseMove(p.x, p.y);
        e.button = 1;
        engine.deliverMouseDown(e);
    } else if (b.button == SDL_BUTTON_RIGHT) {
        e.button = 3;
        if (recorder_) recorder_->rightClick(p.x, p.y);
        engine.deliverRightClick(e);
    }
}

void SdlHost::handleFinger(const SDL_TouchFingerEvent& f, Engine& engine) {
    if (f.touchId == SDL_MOUSE_TOUCHID) return;
    // One finger is the pointer; others are ignored until it lifts.
    if (f.type == SDL_FINGERDOWN) {
        if (fingerDown_) return;
        fingerDown_ = true;
        finger_ = f.fingerId;
    } else if (!fingerDown_ || f.fingerId != finger_) {
        return;
    }
    int winW = 1, winH = 1;
    SDL_GetWindowSize(window_, &winW, &winH);
    auto p = toLogical(f.x * winW, f.y * winH);
    if (recorder_) {
        if (f.type == SDL_FINGERDOWN) recorder_->touchDown(p.x, p.y);
        else if (f.type == SDL_FINGERUP) recorder_->touchUp(p.x, p.y);
        else recorder_->touchMove(p.x, p.y);
    }
    engine.deliverMouseMove(p.x, p.y);
    if (f.type == SDL_FINGERDOWN) {
        MouseEvent e;
        e.x = p.x;
        e.y = p.y;
        e.button = 1;
        engine.deliverMouseDown(e);
    } else if (f.type == SDL_FINGERUP) {
        fingerDown_ = false;
        engine.deliverMouseUp(p.x, p.y);
    }
}

namespace {

std::optional<PadButton> padButtonOf(uint8_t b) {
    switch (b) {
        case SDL_CONTROLLER_BUTTON_A: return PadButton::A;
        case SDL_CONTROLLER_BUTTON_B: return PadButton::B;
        case SDL_CONTROLLER_BUTTON_X: return PadButton::X;
        case SDL_CONTROLLER_BUTTON_Y: return PadButton::Y;
        case SDL_CONTROLLER_BUTTON_BACK: return PadButton::Back;
        case SDL_CONTROLLER_BUTTON_START: return PadButton::Start;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return PadButton::DpadUp;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return PadButton::DpadDown;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return PadButton::DpadLeft;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return PadButton::DpadRight;
        default: return std::nullopt;
    }
}

}  // namespace

// Every controller plugged in plays as the one pad; one pulled out lets go of what it held.
void SdlHost::handlePad(const SDL_Event& ev, Engine& engine) {
    auto button = [&](PadButton b, bool down) {
        if (recorder_) recorder_->padButton(padButtonName(b), down);
        engine.deliverPadButton(b, down);
    };
    auto axis = [&](PadAxis a, double v) {
        if (recorder_) recorder_->padAxis(padAxisName(a), v);
        engine.deliverPadAxis(a, v);
    };
    switch (ev.type) {
        case SDL_CONTROLLERDEVICEADDED: {
            SDL_GameController* c = SDL_GameControllerOpen(ev.cdevice.which);
            if (!c) {
                log("game controller: " + sdlError());
                return;
            }
            const int id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
            if (pads_.count(id)) {
                SDL_GameControllerClose(c);  // told twice (at start-up and as plugged in)
                return;
            }
            pads_[id].controller = c;
            const char* name = SDL_GameControllerName(c);
            log(std::string("game controller: ") + (name ? name : "unnamed") + " plugged in");
            return;
        }
        case SDL_CONTROLLERDEVICEREMOVED: {
            auto it = pads_.find(ev.cdevice.which);
            if (it == pads_.end()) return;
            const Pad pad = it->second;
            pads_.erase(it);
            SDL_GameControllerClose(pad.controller);
            for (int b = 0; b < kPadButtons; ++b)
                if (pad.held & (1u << b)) button(static_cast<PadButton>(b), false);
            for (int a = 0; a < kPadAxes; ++a)
                if (pad.axes[a] != 0) axis(static_cast<PadAxis>(a), 0);
            log("game controller: unplugged");
            return;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            auto it = pads_.find(ev.cbutton.which);
            const auto b = padButtonOf(ev.cbutton.button);
            if (it == pads_.end() || !b) return;
            const bool down = ev.type == SDL_CONTROLLERBUTTONDOWN;
            const unsigned bit = 1u << static_cast<int>(*b);
            it->second.held = down ? it->second.held | bit : it->second.held & ~bit;
            button(*b, down);
            return;
        }
        case SDL_CONTROLLERAXISMOTION: {
            auto it = pads_.find(ev.caxis.which);
            if (it == pads_.end()) return;
            PadAxis a;
            if (ev.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) a = PadAxis::LeftX;
            else if (ev.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) a = PadAxis::LeftY;
            else return;
            // SDL's range is -32768 to 32767; a full tilt either way is 1.
            const double v = std::clamp(ev.caxis.value / 32767.0, -1.0, 1.0);
            it->second.axes[static_cast<int>(a)] = v;
            axis(a, v);
            return;
        }
        default:
            return;
    }
}

// ---- the frame loop

void SdlHost::run(const std::function<void()>& step) {
    FrameClock clock(kFramesPerSecond, kMaxCatchUpFrames);
    const double ticksPerMs = static_cast<double>(SDL_GetPerformanceFrequency()) / 1000.0;
    while (!quit_) {
        double now = static_cast<double>(SDL_GetPerformanceCounter()) / ticksPerMs;
        for (int n = clock.due(now); n > 0 && !quit_; --n) step();
        if (!quit_) waitForNextFrame(clock.waitMs());
    }
}

// Sleeps the whole wait, rounded up to SDL's millisecond: the frame clock
// absorbs a frame that starts a fraction late, where rounding down would
// leave the loop to spin through the rest, reading the clock thousands of times.
void SdlHost::waitForNextFrame(double waitMs) {
    if (waitMs > 0) SDL_Delay(static_cast<Uint32>(std::ceil(waitMs)));
}

// ---- stores, network, files

void SdlHost::writeFlushedStores() {
    for (auto& [name, store] : stores_)
        if (store) store->writeFlushed();
}

Store& SdlHost::store(const std::string& name) {
    auto& slot = stores_[name];
    if (!slot) slot = std::make_unique<FileStore>(dataDir_, name, [this](const std::string& line) { log(line); });
    return *slot;
}

void SdlHost::httpGet(const std::string& url, std::function<void(const HttpResult&)> done) {
    if (recorder_) {
        http_.get(url, [this, done = std::move(done)](const HttpResult& r) {
            if (recorder_) recorder_->httpReply(r.ok, r.body);
            done(r);
        });
        return;
    }
    http_.get(url, std::move(done));
}

int SdlHost::startJob(Job job, JobEvents events) {
    if (!recorder_) return jobs_.start(std::move(job), std::move(events));
    // The recording says at which frame the game heard each piece of news.
    auto id = std::make_shared<int>(0);
    if (events.progress)
        events.progress = [this, id, f = std::move(events.progress)](const std::string& bytes) {
            if (recorder_) recorder_->jobTold(*id, bytes);
            f(bytes);
        };
    if (events.done)
        events.done = [this, id, f = std::move(events.done)](bool ok, const std::string& bytes) {
            if (recorder_) recorder_->jobDone(*id, ok, bytes);
            f(ok, bytes);
        };
    *id = jobs_.start(std::move(job), std::move(events));
    return *id;
}

void SdlHost::openUrl(const std::string& url) {
    if (!isOpenableLink(url)) {
        log("open url: refused " + url);
        return;
    }
    if (SDL_OpenURL(url.c_str()) != 0) log("open url: " + sdlError());
}

void SdlHost::saveFileDialog(const std::string& suggestedName, std::string bytes, std::function<void(bool)> done) {
    if (recorder_) {
        dialogs_.save(suggestedName, std::move(bytes), [this, done = std::move(done)](bool saved) {
            if (recorder_) recorder_->saveAnswered(saved);
            if (done) done(saved);
        });
        return;
    }
    dialogs_.save(suggestedName, std::move(bytes), std::move(done));
}

void SdlHost::openFileDialog(std::function<void(std::optional<std::string>)> done) {
    if (recorder_) {
        dialogs_.open([this, done = std::move(done)](std::optional<std::string> bytes) {
            if (recorder_) recorder_->openAnswered(bytes);
            if (done) done(std::move(bytes));
        });
        return;
    }
    dialogs_.open(std::move(done));
}

// ---- clock, chance, log

double SdlHost::nowMs() const {
    using namespace std::chrono;
    return static_cast<double>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

double SdlHost::random() {
    // Drawn as the headless host draws, so a recorded game replays with the same chances.
    return std::uniform_real_distribution<double>(0.0, 1.0)(rng_);
}

void SdlHost::log(const std::string& tag) {
    if (logSink_)
        logSink_(tag);
    else
        std::fprintf(stderr, "vessamire: %s\n", tag.c_str());
}

}  // namespace vessamire
