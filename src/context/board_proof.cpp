/*
 * Keeps one background proof of a board's fewest clicks and its latest state. prove() starts a job
 * on the host; its progress raises a lower bound, and its end goes through answer(), which settles
 * the state and then calls onAnswer. Starting on another board or destroying the object cancels
 * the running job first. The started count tells a job's end from that of a later one.
 */
#include "context/board_proof.h"

#include <algorithm>

#include "context/game.h"
#include "engine/host.h"
#include "solver/proof_job.h"

namespace vessamire {

BoardProof::~BoardProof() { cancel(); }

void BoardProof::prove(const std::string& levelData, int32_t flags) {
    Inner& in = *inner_;
    const bool same = in.board == levelData && in.flags == flags;
    // A failed proof counts as settled too: asking again for the same board and flags restarts
    // only from Idle or Cancelled.
    if (same && in.state != State::Idle && in.state != State::Cancelled) return;
    cancel();
    in.board = levelData;
    in.flags = flags;
    in.clicks = 0;
    in.error.clear();
    in.host = &Game::host();
    Job job{kProofJob, proofInput(levelData, flags), [](const std::string& input, JobControl& control) {
                return runProof(input, control.threads(), &control.cancelled(),
                                [&control](const std::string& told) { control.progress(told); });
            }};
    // A cancelled job is never heard from again, and this object cancels its job as it goes,
    // so the callbacks find it alive; the id check drops news of a job since replaced.
    JobEvents events;
    events.progress = [this](const std::string& bytes) {
        const auto r = readProofReport(bytes);
        // The bound only rises: after a report of 7, one of 5 leaves it at 7. Reports outside
        // Searching are dropped.
        if (r && r->kind == ProofReport::Kind::Searching && inner_->state == State::Searching)
            inner_->clicks = std::max(inner_->clicks, r->clicks);
    };
    const int started = in.started + 1;
    events.done = [this, started](bool ok, const std::string& bytes) {
        if (inner_->started != started) return;
        inner_->job = 0;
        answer(bytes, ok);
    };
    in.state = State::Searching;
    in.started = started;
    in.job = in.host->startJob(std::move(job), std::move(events));
    // A job id of 0 means nothing was started; the state fails here without answer(), so onAnswer
    // stays silent.
    if (in.job == 0) {
        in.state = State::Failed;
        in.error = "this host runs no background work";
    }
}

void BoardProof::answer(const std::string& bytes, bool ok) {
    Inner& in = *inner_;
    const auto r = ok ? readProofReport(bytes) : std::nullopt;
    // A final report that still says Searching is no answer and fails like unreadable bytes. When
    // ok is false, bytes holds the error text itself.
    if (!r || r->kind == ProofReport::Kind::Searching) {
        in.state = State::Failed;
        in.error = ok ? "the proof's answer reads as none: " + bytes : bytes;
    } else if (r->kind == ProofReport::Kind::Proven) {
        in.state = State::Proven;
        in.clicks = r->clicks;
    } else if (r->kind == ProofReport::Kind::Unsolvable) {
        in.state = State::Unsolvable;
    } else {
        in.state = State::Failed;
        in.error = r->error;
    }
    if (in.state == State::Failed) Game::log("proof: " + in.error);
    if (onAnswer) onAnswer(*this);
}

void BoardProof::cancel() {
    Inner& in = *inner_;
    if (in.job != 0 && in.host) in.host->cancelJob(in.job);
    in.job = 0;
    // A settled result survives: cancelling after Proven leaves Proven.
    if (in.state == State::Searching) in.state = State::Cancelled;
}

std::string BoardProof::text(const std::string& clicksWord) const {
    switch (inner_->state) {
        case State::Proven: return "Best possible: " + std::to_string(inner_->clicks);
        case State::Searching: return "at least " + std::to_string(inner_->clicks) + " " + clicksWord;
        case State::Unsolvable: return "Unsolvable";
        // Idle, Failed and Cancelled give an empty text.
        default: return {};
    }
}

const char* BoardProof::stateName(State s) {
    switch (s) {
        case State::Idle: return "idle";
        case State::Searching: return "searching";
        case State::Proven: return "proven";
        case State::Unsolvable: return "unsolvable";
        case State::Failed: return "failed";
        case State::Cancelled: return "cancelled";
    }
    return "";
}

nlohmann::json BoardProof::dump() const {
    const Inner& in = *inner_;
    nlohmann::json out = {{"state", stateName(in.state)}, {"started", in.started}};
    // The same count under two names: a lower bound while searching, the exact answer once proven.
    if (in.state == State::Searching) out["bound"] = in.clicks;
    if (in.state == State::Proven) out["clicks"] = in.clicks;
    if (in.state == State::Failed) out["error"] = in.error;
    return out;
}

}  // namespace vessamire
