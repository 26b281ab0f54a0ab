#pragma once
// Frame-counted tweens and alarms. Durations are in frames.
#include <functional>
#include <memory>
#include <vector>

namespace vessamire {

enum class Ease { Linear, SineIn, SineOut, CubeIn };
double applyEase(Ease e, double t);

class Tween {
public:
    // duration in frames (at least 1); onComplete runs once, when the last frame is reached.
    Tween(double duration, Ease ease = Ease::Linear, std::function<void()> onComplete = {});
    virtual ~Tween() = default;

    // Advances one frame. Returns true while it still runs.
    bool step();
    // Stops it for good: it never completes and its callbacks are dropped.
    void cancel();
    bool active() const { return active_; }
    bool cancelled() const { return cancelled_; }
    bool finished() const { return finished_; }
    double elapsed() const { return t_; }
    double duration() const { return duration_; }
    double percent() const;  // linear progress 0..1
    double scale() const;    // eased progress 0..1

    std::function<void()> onComplete;

protected:
    virtual void apply(double /*eased*/) {}
    // Drops what the callbacks hold once the tween is over, so captured
    // pointers cannot keep a finished scene alive.
    virtual void release() {}

private:
    double duration_;
    double t_ = 0;
    Ease ease_;
    bool active_ = true, finished_ = false, cancelled_ = false;
    bool stepping_ = false;  // inside step(): release later, not under a running callback
};

// Moves a number from `from` to `to`, writing it through `set` every frame.
// The setter's captures keep the animated object alive until the tween ends.
class NumTween : public Tween {
public:
    NumTween(std::function<void(double)> set, double from, double to, double duration,
             Ease ease = Ease::Linear, std::function<void()> onComplete = {});

protected:
    void apply(double eased) override;
    void release() override { set_ = nullptr; }

private:
    std::function<void(double)> set_;
    double from_, to_;
};

// Calls back once after `frames` frames.
class Alarm : public Tween {
public:
    Alarm(double frames, std::function<void()> cb) : Tween(frames, Ease::Linear, std::move(cb)) {}
};

// A set of running tweens. Tweens added while it updates start on the next update.
class TweenList {
public:
    std::shared_ptr<Tween> add(std::shared_ptr<Tween> t);
    std::shared_ptr<NumTween> tween(std::function<void(double)> set, double from, double to, double frames,
                                    Ease ease = Ease::Linear, std::function<void()> onComplete = {});
    std::shared_ptr<Alarm> alarm(double frames, std::function<void()> cb);
    void update();  // one frame
    void cancelAll();  // drops every tween without completing it
    bool empty() const;
    size_t size() const;

private:
    std::vector<std::shared_ptr<Tween>> tweens_, pending_;
    bool updating_ = false;
};

}  // namespace vessamire
