#include "script_runner.h"

#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <vector>

#include "app/step.h"
#include "assets/png.h"
#include "engine/engine.h"
#include "platform/headless/headless_host.h"
#include "platform/script_text.h"
#include "startup/dump.h"
#include "startup/main.h"

namespace vessamire {

namespace {

// Thrown for a mistake in the script or a command that cannot be carried out. It does not derive
// from std::exception, so only the handler in runScript catches it; other exceptions pass through
// to the caller.
struct Failure {
    std::string message;
};

// Runs of blanks collapse here, so commands that take free text or a path use rest() on the
// original line instead.
std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

double num(const std::string& s) {
    double v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // from_chars succeeds on a valid prefix, so the end pointer is checked too: "12px" parses as
    // 12 but stops at 'p' and is refused. "inf" and "nan" do parse, and are left to the range
    // checks of the callers.
    if (ec != std::errc() || p != s.data() + s.size()) throw Failure{"not a number: '" + s + "'"};
    return v;
}

// Checked before any conversion: an infinite or huge value never reaches an int.
int count(const std::string& s) {
    double v = num(s);
    // The range is tested as a negated "inside" because comparisons with NaN are false: written as
    // v < 0 || v > 10000000, it would let NaN through. "1e3" is accepted as 1000, "2.5" fails the
    // floor test.
    if (!(v >= 0 && v <= 10000000) || v != std::floor(v)) throw Failure{"not a frame count (0 to 10000000): '" + s + "'"};
    return static_cast<int>(v);
}

// A pointer position in logical pixels; well off the screen is allowed, not without bound.
double coord(const std::string& s) {
    constexpr double kLimit = 1000000;
    double v = num(s);
    if (!(v >= -kLimit && v <= kLimit)) throw Failure{"not a position (-1000000 to 1000000): '" + s + "'"};
    return v;
}

int keyOf(HeadlessHost& host, const std::string& name) {
    // The host's own key names win over the general table; in both lookups 0 means the name is
    // unknown.
    if (int device = host.keyCode(name)) return device;
    int k = keyFromName(name);
    if (!k) throw Failure{"unknown key '" + name + "'"};
    return k;
}

// A key as keydown, keyup and keyrepeat write it: modifiers held with it first, as in
// ctrl+shift+Z (the recorder writes them so).
KeyEvent keyEvent(HeadlessHost& host, const std::string& word) {
    KeyEvent k;
    std::string name = word;
    for (;;) {
        auto plus = name.find('+');
        // A '+' at the end is the key itself, not a separator. "ctrl++" first splits at index 4
        // into "ctrl" and "+", then the remaining "+" ends the loop.
        if (plus == std::string::npos || plus + 1 == name.size()) break;
        std::string mod = name.substr(0, plus);
        // std::tolower is undefined for negative values, which a plain char can hold for non-ASCII
        // bytes, hence the cast to unsigned char.
        for (char& ch : mod) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (mod == "ctrl") k.ctrl = true;
        else if (mod == "shift") k.shift = true;
        else if (mod == "alt") k.alt = true;
        else throw Failure{"unknown modifier '" + name.substr(0, plus) + "'"};
        name = name.substr(plus + 1);
    }
    k.code = keyOf(host, name);
    return k;
}

// The text after the first `n` words of a line, as written.
std::string rest(const std::string& line, int n) {
    // Each pass skips blanks and then one word. For "http reply  a b" with n = 2, the index goes
    // 4, then 10, and the result starts at 12: "a b". Inner and trailing blanks survive; a line
    // that ends with the nth word gives an empty string.
    size_t i = 0;
    for (int w = 0; w < n; ++w) {
        i = line.find_first_not_of(" \t", i);
        i = line.find_first_of(" \t", i);
        if (i == std::string::npos) return "";
    }
    i = line.find_first_not_of(" \t", i);
    return i == std::string::npos ? "" : line.substr(i);
}

// The bytes a recording wrote escaped after the first `n` words (its trailing blanks are the
// line's, not the bytes'); `what` names the line in the error, `written` gets the text as written.
std::string escapedRest(const std::string& line, int n, const std::string& what, std::string* written = nullptr) {
    std::string text = rest(line, n);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    const std::optional<std::string> bytes = readScriptText(text);
    if (!bytes) throw Failure{"a '%' in " + what + " is followed by two hex digits: '" + text + "'"};
    if (written) *written = text;
    return *bytes;
}

nlohmann::json hostState(HeadlessHost& host) {
    nlohmann::json channels = nlohmann::json::array();
    for (auto& [id, c] : host.channels())
        channels.push_back({{"id", id}, {"name", c.name}, {"offsetMs", c.offsetMs}, {"repeats", c.repeats},
                            {"volume", c.volume}, {"playing", c.endFrame < 0}});
    nlohmann::json http = host.pendingHttpUrls();
    const char* dialog = host.pendingDialog() == HeadlessHost::DialogKind::Save   ? "save"
                         : host.pendingDialog() == HeadlessHost::DialogKind::Open ? "open"
                                                                                  : nullptr;
    nlohmann::json state = {{"channels", channels},
            {"music", host.music().empty() ? nlohmann::json() : nlohmann::json(host.music())},
            {"musicVolume", host.musicVolume()},
            {"http", http},
            {"openedUrls", host.openedUrls()},
            {"dialog", dialog ? nlohmann::json(dialog) : nlohmann::json()},
            {"cursor", host.cursor()},
            {"focus", host.hasFocus()},
            {"fullScreen", host.isFullScreen()}};
    // Only once something was copied or pasted, so that other runs dump as before.
    if (host.clipboard()) state["clipboard"] = *host.clipboard();
    return state;
}

void shot(Main& game, const std::string& path, int scale) {
    constexpr int kMaxSide = 16384;
    const Bitmap& s = game.screen;
    // Dividing the limit avoids the overflow that multiplying side by scale could cause. With a
    // longest side of 480, 16384 / 480 is 34, so scale 34 (16320 pixels) passes and 35 fails. The
    // inner max guards against dividing by zero on an empty screen.
    if (scale > kMaxSide / std::max(1, std::max(s.width(), s.height())))
        throw Failure{"shot scale " + std::to_string(scale) + " is too large (at most " + std::to_string(kMaxSide) +
                      " pixels a side)"};
    if (!assets::writePng(path, s.width(), s.height(), s.data(), scale)) throw Failure{"cannot write " + path};
}

// The pointer goes to (x, y), then the left button goes down there.
void pressAt(Engine& e, double x, double y) {
    e.deliverMouseMove(x, y);
    MouseEvent m{x, y, 1};
    e.deliverMouseDown(m);
}

// Presses the modifier before the key and releases them in the opposite order, as a hand would.
// The releases are only queued when this returns, so they still need a later frame, unlike a plain
// key, whose down and up share one callback.
void keyWithModifier(Step& step, HeadlessHost& host, int modifier, int key, bool ctrl, bool shift) {
    host.queue([=](Engine& e) {
        KeyEvent m;
        m.code = modifier;
        m.ctrl = ctrl;
        m.shift = shift;
        e.deliverKeyDown(m);
        KeyEvent k;
        k.code = key;
        k.ctrl = ctrl;
        k.shift = shift;
        e.deliverKeyDown(k);
    });
    step.step();
    host.queue([=](Engine& e) {
        KeyEvent k;
        k.code = key;
        e.deliverKeyUp(k);
        KeyEvent m;
        m.code = modifier;
        e.deliverKeyUp(m);
    });
}

// One script line as its command sees it.
struct Line {
    Step& step;
    HeadlessHost& host;
    Main& game;
    const std::string& text;
    std::vector<std::string> w;  // w[0] is the command
    std::ostream& out;

    // Exactly n arguments.
    void need(size_t n) const {
        if (w.size() != n + 1) throw Failure{"'" + w[0] + "' takes " + std::to_string(n) + " argument(s)"};
    }
};

void frames(const Line& l) {
    l.need(1);
    for (int i = 0, n = count(l.w[1]); i < n; ++i) l.step.step();
}

void move(const Line& l) {
    l.need(2);
    double x = coord(l.w[1]), y = coord(l.w[2]);
    l.host.queue([=](Engine& e) { e.deliverMouseMove(x, y); });
}

void click(const Line& l) {
    l.need(2);
    double x = coord(l.w[1]), y = coord(l.w[2]);
    l.host.queue([=](Engine& e) { pressAt(e, x, y); });
    l.step.step();
    l.host.queue([=](Engine& e) { e.deliverMouseUp(x, y); });
    l.step.step();
}

// press and release: the left button where the pointer is.
void button(const Line& l) {
    l.need(0);
    bool down = l.w[0] == "press";
    l.host.queue([=](Engine& e) {
        if (down) pressAt(e, e.input.mouseX, e.input.mouseY);
        else e.deliverMouseUp(e.input.mouseX, e.input.mouseY);
    });
}

void touch(const Line& l) {
    const auto& w = l.w;
    if (w.size() < 2) throw Failure{"'touch' needs down X Y, move X Y or up"};
    if (w[1] == "down" || w[1] == "move") {
        if (w.size() != 4) throw Failure{"'touch " + w[1] + "' takes X Y"};
        double x = coord(w[2]), y = coord(w[3]);
        bool down = w[1] == "down";
        l.host.queue([=](Engine& e) {
            if (down) pressAt(e, x, y);
            else e.deliverMouseMove(x, y);
        });
    } else if (w[1] == "up") {
        if (w.size() != 2) throw Failure{"'touch up' takes no arguments"};
        l.host.queue([](Engine& e) { e.deliverMouseUp(e.input.mouseX, e.input.mouseY); });
    } else {
        throw Failure{"'touch' needs down X Y, move X Y or up"};
    }
}

void rightClick(const Line& l) {
    l.need(2);
    double x = coord(l.w[1]), y = coord(l.w[2]);
    l.host.queue([=](Engine& e) {
        e.deliverMouseMove(x, y);
        MouseEvent m{x, y, 3};
        e.deliverRightClick(m);
    });
    l.step.step();
}

// key (down, up and a frame), keydown and keyup.
void key(const Line& l) {
    l.need(1);
    const std::string& c = l.w[0];
    const std::string& name = l.w[1];
    auto plus = name.find('+');
    if (plus != std::string::npos && c == "key") {
        std::string mod = name.substr(0, plus);
        int code = keyOf(l.host, name.substr(plus + 1));
        bool ctrl = mod == "ctrl" || mod == "Ctrl", shift = mod == "shift" || mod == "Shift";
        if (!ctrl && !shift) throw Failure{"unknown modifier '" + mod + "'"};
        keyWithModifier(l.step, l.host, ctrl ? Key::Control : Key::Shift, code, ctrl, shift);
        return;
    }
    const KeyEvent k0 = keyEvent(l.host, name);
    bool down = c != "keyup", up = c != "keydown";
    l.host.queue([=](Engine& e) {
        KeyEvent k = k0;
        if (down) e.deliverKeyDown(k);
        KeyEvent u = k0;
        if (up) e.deliverKeyUp(u);
    });
    if (c == "key") l.step.step();
}

// What a held key sends again after the first down: a down flagged as a repeat.
void keyRepeat(const Line& l) {
    l.need(1);
    KeyEvent k0 = keyEvent(l.host, l.w[1]);
    k0.repeat = true;
    l.host.queue([=](Engine& e) {
        KeyEvent k = k0;
        e.deliverKeyDown(k);
    });
}

void focus(const Line& l) {
    l.need(1);
    if (l.w[1] != "on" && l.w[1] != "off") throw Failure{"'focus' takes on or off"};
    bool on = l.w[1] == "on";
    HeadlessHost& host = l.host;
    host.queue([&host, on](Engine& e) {
        host.setFocus(on);
        e.deliverFocus(on);
    });
}

void until(const Line& l) {
    l.need(3);
    const auto& w = l.w;
    if (w[1] != "scene") throw Failure{"'until' supports: until scene NAME FRAMES"};
    int limit = count(w[3]);
    for (int i = 0;; ++i) {
        if (l.game.world() && l.game.world()->kind() == w[2]) break;
        if (i >= limit) throw Failure{"scene " + w[2] + " not reached in " + w[3] + " frames"};
        l.step.step();
    }
}

// Background work (a board's proof): frames run until no job is in flight, each waiting a
// little for news, for at most MS milliseconds of real time.
void wait(const Line& l) {
    l.need(2);
    if (l.w[1] != "proof") throw Failure{"'wait' supports: wait proof MS"};
    if (l.host.jobNewsHeld()) throw Failure{"job news comes at the script's 'job' lines here: 'wait proof' would wait for ever"};
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(count(l.w[2]));
    while (l.host.jobsInFlight() > 0) {
        if (std::chrono::steady_clock::now() >= limit) throw Failure{"a proof still runs after " + l.w[2] + " ms"};
        l.host.waitForJobs(10);
        l.step.step();
    }
}

// A recorded game's background work: from `jobs scripted MS` on, a job's news reaches the game
// only at the frame a `job` line puts it, as the recorded game heard it, each line waiting up to
// MS for the replay's own job to get that far.
void jobs(const Line& l) {
    l.need(2);
    if (l.w[1] != "scripted") throw Failure{"'jobs' takes scripted MS"};
    l.host.holdJobNews(count(l.w[2]));
}

// job ID told BYTES, job ID done BYTES, job ID failed REASON: what the recorded game heard
// from its job ID, heard by the replay at the next frame once its own job says the same.
void job(const Line& l) {
    const auto& w = l.w;
    if (w.size() < 3 || (w[2] != "told" && w[2] != "done" && w[2] != "failed"))
        throw Failure{"'job' takes ID told BYTES, ID done BYTES or ID failed REASON"};
    if (!l.host.jobNewsHeld()) throw Failure{"'job' lines need 'jobs scripted MS' before them"};
    const double idValue = num(w[1]);
    if (!(idValue >= 1 && idValue <= 1e9) || idValue != std::floor(idValue)) throw Failure{"not a job id: '" + w[1] + "'"};
    const int id = static_cast<int>(idValue);
    std::string text;
    const std::string bytes = escapedRest(l.text, 3, "job news", &text);
    const std::string waited = " after " + std::to_string(l.host.jobWaitMs()) + " ms";
    using Release = ThreadJobs::Release;
    if (w[2] == "told") {
        const Release r = l.host.releaseJobTell(id, bytes);
        if (r == Release::NotYet) throw Failure{"job " + w[1] + " has not told '" + text + "'" + waited};
        if (r == Release::Never)
            throw Failure{"job " + w[1] + " does not tell '" + text + "' here (no such job runs, or it ended without)"};
        return;
    }
    bool ok = false;
    std::string answer;
    const Release r = l.host.releaseJobAnswer(id, ok, answer);
    if (r == Release::NotYet) throw Failure{"job " + w[1] + " has not finished" + waited};
    if (r == Release::Never) throw Failure{"no job " + w[1] + " runs"};
    if (ok != (w[2] == "done") || answer != bytes)
        throw Failure{"job " + w[1] + (ok ? " answered '" : " failed with '") + scriptText(answer) + "', where the recording says " +
                      w[2] + " '" + text + "'"};
}

void shotCommand(const Line& l) {
    if (l.w.size() != 2 && l.w.size() != 3) throw Failure{"'shot' takes FILE [SCALE]"};
    shot(l.game, l.w[1], l.w.size() == 3 ? std::max(1, count(l.w[2])) : 1);
}

void dumpCommand(const Line& l) {
    l.need(0);
    auto state = dump::state(l.game);
    state["host"] = hostState(l.host);
    l.out << state.dump() << "\n" << std::flush;
}

void http(const Line& l) {
    const auto& w = l.w;
    HeadlessHost& host = l.host;
    if (w.size() >= 2 && w[1] == "reply") {
        if (!host.httpReply(rest(l.text, 2))) throw Failure{"no HTTP request is pending"};
    } else if (w.size() == 2 && w[1] == "fail") {
        if (!host.httpFail()) throw Failure{"no HTTP request is pending"};
    } else if (w.size() >= 3 && w[1] == "status") {
        // A reply with no body: its status and headers, written NAME=VALUE.
        const int status = count(w[2]);
        if (status < 100 || status > 599) throw Failure{"not an HTTP status (100 to 599): '" + w[2] + "'"};
        HttpResult r;
        r.status = status;
        r.ok = status >= 200 && status < 300;
        if (!r.ok) r.error = "HTTP " + w[2];
        for (size_t i = 3; i < w.size(); ++i) {
            const size_t eq = w[i].find('=');
            if (eq == std::string::npos || eq == 0) throw Failure{"a header is NAME=VALUE: '" + w[i] + "'"};
            r.addHeaderLine(w[i].substr(0, eq) + ": " + w[i].substr(eq + 1));
        }
        if (!host.httpAnswer(std::move(r))) throw Failure{"no HTTP request is pending"};
    } else if (w.size() == 3 && w[1] == "wait") {
        // Real HTTP: frames run until nothing is in flight (a reply may start the next request).
        if (host.scriptedHttp() && !host.pendingHttpUrls().empty())
            throw Failure{"HTTP is scripted: answer pending requests with 'http reply' or 'http fail'"};
        const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(count(w[2]));
        while (!host.pendingHttpUrls().empty()) {
            if (std::chrono::steady_clock::now() >= limit) throw Failure{"HTTP still pending after " + w[2] + " ms"};
            host.waitForHttp(10);
            l.game.frame();
        }
    } else {
        throw Failure{"'http' takes reply TEXT, fail, status CODE [NAME=VALUE...] or wait MS"};
    }
}

void file(const Line& l) {
    const auto& w = l.w;
    if (w.size() >= 3 && w[1] == "pick") {
        std::string err;
        if (!l.host.filePick(rest(l.text, 2), err)) throw Failure{"no file dialog is open"};
        if (!err.empty()) l.host.log("file dialog: " + err);
    } else if (w.size() == 2 && w[1] == "cancel") {
        if (!l.host.fileCancel()) throw Failure{"no file dialog is open"};
    } else {
        throw Failure{"'file' takes pick PATH or cancel"};
    }
}

// A game controller: pad down NAME, pad up NAME, pad axis NAME VALUE (-1 to 1).
void pad(const Line& l) {
    const auto& w = l.w;
    if (w.size() == 3 && (w[1] == "down" || w[1] == "up")) {
        const auto b = padButtonFromName(w[2]);
        if (!b) throw Failure{"unknown pad button '" + w[2] + "' (a, b, x, y, start, back, dpup, dpdown, dpleft, dpright)"};
        const bool down = w[1] == "down";
        l.host.queue([=](Engine& e) { e.deliverPadButton(*b, down); });
    } else if (w.size() == 4 && w[1] == "axis") {
        const auto a = padAxisFromName(w[2]);
        if (!a) throw Failure{"unknown pad axis '" + w[2] + "' (leftx, lefty)"};
        const double v = num(w[3]);
        if (!(v >= -1 && v <= 1)) throw Failure{"not a pad axis value (-1 to 1): '" + w[3] + "'"};
        l.host.queue([=](Engine& e) { e.deliverPadAxis(*a, v); });
    } else {
        throw Failure{"'pad' takes down NAME, up NAME or axis NAME VALUE"};
    }
}

// The clipboard's text, as the player's desktop would hold it for Ctrl+V.
void clipboard(const Line& l) {
    if (l.w.size() < 2) throw Failure{"'clipboard' takes TEXT"};
    l.host.setClipboardText(rest(l.text, 1));
}

// What a recorded game's clipboard held when the game read it: its bytes as job news writes
// them (clipboard-text), or nothing (clipboard-empty).
void recordedClipboard(const Line& l) {
    if (l.w[0] == "clipboard-empty") {
        l.need(0);
        l.host.clearClipboard();
        return;
    }
    if (l.w.size() < 2) throw Failure{"'clipboard-text' takes TEXT"};
    l.host.setClipboardText(escapedRest(l.text, 1, "clipboard-text"));
}

using Command = void (*)(const Line&);

const std::map<std::string, Command, std::less<>>& commands() {
    static const std::map<std::string, Command, std::less<>> table = {
        {"frames", frames},
        {"move", move},
        {"click", click},
        {"press", button},
        {"release", button},
        {"touch", touch},
        {"rightclick", rightClick},
        {"key", key},
        {"keydown", key},
        {"keyup", key},
        {"keyrepeat", keyRepeat},
        {"focus", focus},
        {"until", until},
        {"wait", wait},
        {"jobs", jobs},
        {"job", job},
        {"shot", shotCommand},
        {"dump", dumpCommand},
        {"http", http},
        {"file", file},
        {"pad", pad},
        {"clipboard", clipboard},
        {"clipboard-text", recordedClipboard},
        {"clipboard-empty", recordedClipboard},
    };
    return table;
}

void command(Step& step, HeadlessHost& host, const std::string& text, std::ostream& out) {
    Line l{step, host, *step.game(), text, words(text), out};
    auto it = commands().find(l.w[0]);
    if (it == commands().end()) throw Failure{"unknown command '" + l.w[0] + "'"};
    it->second(l);
}

}  // namespace

int runScript(Step& step, HeadlessHost& host, std::istream& in, std::ostream& out, std::ostream& err) {
    int lineNo = 0;
    for (std::string line; std::getline(in, line);) {
        ++lineNo;
        // getline strips only the newline, so a script with Windows line endings would otherwise
        // carry '\r' into free text such as a reply.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The comment is cut before the command is recognised, so "# http reply x" stays a
        // comment, while "http reply a#b" is matched on its first two words and then gets the
        // whole line back.
        auto hash = line.find('#');
        std::string code = hash == std::string::npos ? line : line.substr(0, hash);
        auto w = words(code);
        // "http reply" keeps '#' in its text.
        if (w.size() >= 2 && w[0] == "http" && w[1] == "reply") code = line;
        // command() reads the first word unconditionally, so blank and comment-only lines must
        // stop here. They have still been counted, which keeps reported line numbers equal to
        // those in the script.
        if (w.empty()) continue;
        try {
            command(step, host, code, out);
        } catch (const Failure& f) {
            err << "script line " << lineNo << ": " << f.message << "\n";
            return 3;
        }
    }
    return 0;
}

}  // namespace vessamire
