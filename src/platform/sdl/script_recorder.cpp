#include "platform/sdl/script_recorder.h"

#include <charconv>
#include <stdexcept>

#include "engine/engine.h"
#include "platform/script_text.h"

namespace vessamire {

// to_chars ignores the locale, so the decimal mark is always a point. The shortest form of a
// double takes at most 24 characters, so 32 are enough.
std::string scriptNumber(double v) {
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : "0";
}

// The stream opens path_, not path, which has been moved from by then; this relies on path_ being
// declared before out_.
ScriptRecorder::ScriptRecorder(std::string path) : path_(std::move(path)), out_(path_, std::ios::trunc) {
    if (!out_) throw std::runtime_error("cannot write the recording " + path_);
}

ScriptRecorder::~ScriptRecorder() {
    // The frames after the last event, so the replay ends where the game did.
    if (framesOwed_ > 0) out_ << "frames " << framesOwed_ << "\n";
    out_.flush();
}

void ScriptRecorder::comment(const std::string& text) {
    out_ << "# " << text << "\n";
    out_.flush();
}

// Three quiet frames and then a press give "frames 3" and "press". The count is cleared here so
// the same frames are not written twice.
void ScriptRecorder::line(const std::string& text) {
    if (framesOwed_ > 0) out_ << "frames " << framesOwed_ << "\n";
    framesOwed_ = 0;
    out_ << text << "\n";
    // Flushed at once: a recording is wanted most when the game went wrong.
    out_.flush();
}

void ScriptRecorder::endOfFrame() {
    // After a right click the replayed command has already run this frame, so counting it would
    // run it twice.
    if (!frameTaken_) ++framesOwed_;
    frameTaken_ = false;
}

void ScriptRecorder::pointerAt(double x, double y) {
    if (pointer_ && pointer_->first == x && pointer_->second == y) return;
    line("move " + scriptNumber(x) + " " + scriptNumber(y));
    pointer_ = {x, y};
}

void ScriptRecorder::move(double x, double y) { pointerAt(x, y); }

void ScriptRecorder::press(double x, double y) {
    // "press" carries no position, so the pointer has to be brought there first.
    pointerAt(x, y);
    line("press");
}

void ScriptRecorder::release(double x, double y) {
    pointerAt(x, y);
    line("release");
}

void ScriptRecorder::touchDown(double x, double y) {
    line("touch down " + scriptNumber(x) + " " + scriptNumber(y));
    pointer_ = {x, y};
}

void ScriptRecorder::touchMove(double x, double y) {
    if (pointer_ && pointer_->first == x && pointer_->second == y) return;
    line("touch move " + scriptNumber(x) + " " + scriptNumber(y));
    pointer_ = {x, y};
}

void ScriptRecorder::touchUp(double x, double y) {
    // "touch up" has no position either; a last move is written if the finger lifted elsewhere.
    touchMove(x, y);
    line("touch up");
}

std::string ScriptRecorder::keyWord(const std::string& name, const KeyEvent& e) const {
    std::string w;
    if (e.ctrl) w += "ctrl+";
    if (e.shift) w += "shift+";
    if (e.alt) w += "alt+";
    return w + name;
}

void ScriptRecorder::keyDown(const std::string& name, const KeyEvent& e) {
    line((e.repeat ? "keyrepeat " : "keydown ") + keyWord(name, e));
}

void ScriptRecorder::keyUp(const std::string& name, const KeyEvent& e) { line("keyup " + keyWord(name, e)); }

void ScriptRecorder::rightClick(double x, double y) {
    line("rightclick " + scriptNumber(x) + " " + scriptNumber(y));
    pointer_ = {x, y};
    frameTaken_ = true;
}

void ScriptRecorder::focus(bool gained) { line(gained ? "focus on" : "focus off"); }

void ScriptRecorder::padButton(const char* name, bool down) { line(std::string(down ? "pad down " : "pad up ") + name); }

void ScriptRecorder::padAxis(const char* name, double value) {
    line(std::string("pad axis ") + name + " " + scriptNumber(value));
}

void ScriptRecorder::httpReply(bool ok, const std::string& body) {
    // A script line cannot hold a line break; such a reply replays as a failure.
    if (ok && body.find_first_of("\r\n") == std::string::npos) line("http reply " + body);
    else line("http fail");
}

// A replay waits this long for one piece of its jobs' news: the recorded game may have waited
// long for a deep proof, and a replay on a slower machine longer.
constexpr long kJobWaitMs = 3600000;

void ScriptRecorder::jobsHeld() { line("jobs scripted " + std::to_string(kJobWaitMs)); }

void ScriptRecorder::jobTold(int id, const std::string& bytes) {
    line("job " + std::to_string(id) + " told " + scriptText(bytes));
}

void ScriptRecorder::jobDone(int id, bool ok, const std::string& bytes) {
    line("job " + std::to_string(id) + (ok ? " done " : " failed ") + scriptText(bytes));
}

void ScriptRecorder::clipboardRead(const std::optional<std::string>& text) {
    // Escaped: a link holds a '#', and a paste may hold line breaks.
    line(text ? "clipboard-text " + scriptText(*text) : std::string("clipboard-empty"));
}

// No value means the dialog was cancelled; an empty string is a picked file with no bytes.
void ScriptRecorder::openAnswered(const std::optional<std::string>& bytes) {
    if (!bytes) {
        line("file cancel");
        return;
    }
    // files_ also numbers saved files, so a pick and then a save end in ".pick-1" and ".saved-2".
    const std::string kept = path_ + ".pick-" + std::to_string(++files_);
    std::ofstream f(kept, std::ios::binary | std::ios::trunc);
    f.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
    if (!f) {
        comment("cannot keep the picked file as " + kept);
        line("file cancel");
        return;
    }
    line("file pick " + kept);
}

void ScriptRecorder::saveAnswered(bool saved) {
    // The replay saves beside the recording instead of where the player saved.
    if (saved) line("file pick " + path_ + ".saved-" + std::to_string(++files_));
    else line("file cancel");
}

}  // namespace vessamire
