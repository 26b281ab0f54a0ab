#pragma once
// A board's best count, proven as background work: the job's input, its reports and the
// function that runs it, all as bytes, so that a worker thread and the browser's worker (a
// program of its own) run the same search and the game reads their answers alike.
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace vessamire {

struct ProofReport {
    enum class Kind {
        Searching,   // no solution below `clicks` (the bound of the pass being searched)
        Proven,      // `clicks` is the minimum
        Unsolvable,  // no sequence of clicks makes every heart upright
        Failed,      // the board cannot be searched: `error` says why
    };
    Kind kind = Kind::Searching;
    int clicks = 0;
    std::string error;
};

// The job's kind, as hosts name background work.
inline constexpr const char* kProofJob = "proof";

// The input of a proof of level data with its flag word.
std::string proofInput(const std::string& levelData, int32_t flags);

// Proves the board of `input` on `threads` threads (0: every core), telling `progress` the
// bound being searched now and then. Returns its answer as a report; empty once `cancel` is set
// (nobody waits for the answer then).
std::string runProof(const std::string& input, int threads, const std::atomic<bool>* cancel,
                     const std::function<void(const std::string&)>& progress);

std::string writeProofReport(const ProofReport& r);
// Nullopt for bytes that are no report.
std::optional<ProofReport> readProofReport(const std::string& bytes);

}  // namespace vessamire
