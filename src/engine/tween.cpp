#include "engine/tween.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vessamire {

double applyEase(Ease e, double t) {
    t = std::clamp(t, 0.0, 1.0);
    constexpr double halfPi = std::numbers::pi / 2;
    switch (e) {
        case Ease::Linear: return t;
        case Ease::SineIn: return 1 - std::cos(t * halfPi);
        case Ease::SineOut: return std::sin(t * halfPi);
        case Ease::CubeIn: return t * t * t;
    }
    return t;
}

Tween::Tween(double duration, Ease ease, std::function<void()> onComplete)
    : onComplete(std::move(onComplete)),
      duration_(std::isfinite(duration) && duration >= 1 ? duration : 1),
      ease_(ease) {}

double Tween::percent() const { return std::clamp(t_ / duration_, 0.0, 1.0); }

double Tween::scale() const { return finished_ ? 1.0 : applyEase(ease_, percent()); }

void Tween::cancel() {
    if (finished_ || cancelled_) return;
    active_ = false;
    cancelled_ = true;
    if (!stepping_) {
        onComplete = nullptr;
        release();
    }
}

bool Tween::step() {
    if (!active_) return false;
    stepping_ = true;
    t_ += 1;
    if (t_ < duration_) {
        apply(applyEase(ease_, t_ / duration_));
        stepping_ = false;
        if (cancelled_) {  // cancelled by its own setter
            onComplete = nullptr;
            release();
            return false;
        }
        return true;
    }
    t_ = duration_;
    apply(1.0);  // the end value exactly, whatever the ease
    if (cancelled_) {
        stepping_ = false;
        onComplete = nullptr;
        release();
        return false;
    }
    active_ = false;
    finished_ = true;
    // Moved out first: the callback runs once and its captures go with it.
    auto done = std::move(onComplete);
    onComplete = nullptr;
    if (done) done();
    stepping_ = false;
    release();
    return false;
}

NumTween::NumTween(std::function<void(double)> set, double from, double to, double duration, Ease ease,
                   std::function<void()> onComplete)
    : Tween(duration, ease, std::move(onComplete)), set_(std::move(set)), from_(from), to_(to) {}

void NumTween::apply(double eased) {
    if (!set_) return;
    set_(eased >= 1 ? to_ : from_ + (to_ - from_) * eased);
}

std::shared_ptr<Tween> TweenList::add(std::shared_ptr<Tween> t) {
    if (!t) return t;
    // A tween added while the list steps waits for the next update.
    (updating_ ? pending_ : tweens_).push_back(t);
    return t;
}

std::shared_ptr<NumTween> TweenList::tween(std::function<void(double)> set, double from, double to,
                                           double frames, Ease ease, std::function<void()> onComplete) {
    auto t = std::make_shared<NumTween>(std::move(set), from, to, frames, ease, std::move(onComplete));
    add(t);
    return t;
}

std::shared_ptr<Alarm> TweenList::alarm(double frames, std::function<void()> cb) {
    auto t = std::make_shared<Alarm>(frames, std::move(cb));
    add(t);
    return t;
}

void TweenList::update() {
    if (updating_) return;  // a callback stepping its own list again would double-step
    updating_ = true;
    // Step a snapshot: callbacks may add tweens, cancel others or clear the list.
    auto snapshot = tweens_;
    for (auto& t : snapshot)
        if (t->active()) t->step();
    snapshot.clear();
    std::erase_if(tweens_, [](const std::shared_ptr<Tween>& t) { return !t->active(); });
    updating_ = false;
    for (auto& t : pending_) tweens_.push_back(std::move(t));
    pending_.clear();
}

void TweenList::cancelAll() {
    // Cancelling may run destructors that touch this list; empty it first.
    auto all = std::move(tweens_);
    tweens_.clear();
    for (auto& t : pending_) all.push_back(std::move(t));
    pending_.clear();
    for (auto& t : all) t->cancel();
}

bool TweenList::empty() const { return size() == 0; }

size_t TweenList::size() const {
    size_t n = 0;
    for (auto& t : tweens_) n += t->active();
    for (auto& t : pending_) n += t->active();
    return n;
}

}  // namespace vessamire
