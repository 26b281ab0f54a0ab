#pragma once
// Writes what a player does as a headless script (the format of `--headless --script`), so a
// game played in the window replays exactly under the headless host. The desktop host calls it
// from its event pump, with every event already in logical pixels and game key codes.
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace vessamire {

struct KeyEvent;

class ScriptRecorder {
public:
    // Writes to `path`, and keeps the files that open dialogs hand the game beside it
    // (`path.pick-N`) so that the replay can pick them again. Throws std::runtime_error when
    // `path` cannot be written.
    explicit ScriptRecorder(std::string path);
    ~ScriptRecorder();
    ScriptRecorder(const ScriptRecorder&) = delete;
    ScriptRecorder& operator=(const ScriptRecorder&) = delete;

    // A comment line, for the header (how to replay).
    void comment(const std::string& text);

    // The events of one frame are in: the next events belong to the frame after it.
    void endOfFrame();

    void move(double x, double y);
    void press(double x, double y);
    void release(double x, double y);
    void touchDown(double x, double y);
    void touchMove(double x, double y);
    void touchUp(double x, double y);
    // `name` as the script spells it (keyName, or a device key's name).
    void keyDown(const std::string& name, const KeyEvent& e);
    void keyUp(const std::string& name, const KeyEvent& e);
    // The headless `rightclick` runs the frame itself.
    void rightClick(double x, double y);
    void focus(bool gained);
    // A game controller, by the names `pad` takes ("a", "dpup", "leftx").
    void padButton(const char* name, bool down);
    void padAxis(const char* name, double value);
    // An HTTP reply, answered in the replay from the script (it runs with --scripted-http).
    void httpReply(bool ok, const std::string& body);
    // Background work: the replay holds its jobs' news (`jobsHeld`, written first) and hears
    // each piece of it at the frame the game heard it here.
    void jobsHeld();
    void jobTold(int id, const std::string& bytes);
    void jobDone(int id, bool ok, const std::string& bytes);
    // What the clipboard held when the game asked for it (a pasted level code).
    void clipboardRead(const std::optional<std::string>& text);
    // Dialog answers: the bytes an open dialog read, whether a save went through.
    void openAnswered(const std::optional<std::string>& bytes);
    void saveAnswered(bool saved);

    const std::string& path() const { return path_; }

private:
    void line(const std::string& text);
    void pointerAt(double x, double y);
    std::string keyWord(const std::string& name, const KeyEvent& e) const;

    std::string path_;
    std::ofstream out_;
    long framesOwed_ = 0;  // frames run since the last line
    bool frameTaken_ = false;  // a command of this frame already ran it
    std::optional<std::pair<double, double>> pointer_;
    int files_ = 0;
};

// A number as the script reads it back: the shortest text that gives the same double.
std::string scriptNumber(double v);

}  // namespace vessamire
