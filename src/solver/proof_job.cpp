/*
 * Runs a level's proof with bytes in and bytes out. proofInput packs the flags and the level data;
 * runProof unpacks them, calls solve and returns a report as text, sending interim ones through
 * progress. readProofReport turns either kind back into a struct. Writer and reader share the
 * leading words and the lengths skipped after them, so both must change together.
 */
#include "solver/proof_job.h"

#include <charconv>
#include <stdexcept>

#include "solver/solver.h"

namespace vessamire {

namespace {

}  // namespace

std::string proofInput(const std::string& levelData, int32_t flags) {
    const uint32_t f = static_cast<uint32_t>(flags);
    std::string s;
    // Highest byte first, as runProof reads it: flags of 258 become the bytes 0, 0, 1, 2.
    for (int shift = 24; shift >= 0; shift -= 8) s.push_back(static_cast<char>((f >> shift) & 0xFF));
    return s + levelData;
}

std::string runProof(const std::string& input, int threads, const std::atomic<bool>* cancel,
                     const std::function<void(const std::string&)>& progress) {
    ProofReport r;
    if (input.size() < 4) {
        r.kind = ProofReport::Kind::Failed;
        r.error = "the proof's input holds no flags";
        return writeProofReport(r);
    }
    uint32_t flags = 0;
    // Through uint8_t, since a signed char with its top bit set would spread its sign over the
    // bytes already read.
    for (int i = 0; i < 4; ++i) flags = flags << 8 | static_cast<uint8_t>(input[i]);
    SolveOptions o;
    o.threads = threads;
    o.cancel = cancel;
    // Heard at every pass's start (and now and then within), told only as the bound rises,
    // so a count on screen follows the passes.
    o.progressEvery = 0;
    // Below any bound the solver would report, so that a first bound of 0 is told too.
    int told = -1;
    if (progress)
        o.progress = [&progress, &told](const SolveProgress& p) {
            if (p.lowerBound <= told) return;
            told = p.lowerBound;
            progress(writeProofReport({ProofReport::Kind::Searching, p.lowerBound, {}}));
        };
    try {
        const SolveResult s = solve(Board::fromLevelData(std::string_view(input).substr(4), static_cast<int32_t>(flags)), o);
        switch (s.status) {
            case SolveStatus::Solved: r = {ProofReport::Kind::Proven, s.clicks, {}}; break;
            case SolveStatus::Unsolvable: r = {ProofReport::Kind::Unsolvable, 0, {}}; break;
            case SolveStatus::LimitReached:
                // A cancelled proof returns an empty string, which readProofReport takes for no
                // report. A solved or unsolvable result is still reported, even if cancel was set
                // meanwhile.
                if (cancel && cancel->load()) return {};
                // No limit was asked for: only the deepest search the solver allows ends here.
                r = {ProofReport::Kind::Failed, s.lowerBound, s.reason};
                break;
        }
    } catch (const std::exception& e) {
        r = {ProofReport::Kind::Failed, 0, e.what()};
    }
    return writeProofReport(r);
}

std::string writeProofReport(const ProofReport& r) {
    switch (r.kind) {
        case ProofReport::Kind::Searching: return "searching " + std::to_string(r.clicks);
        case ProofReport::Kind::Proven: return "proven " + std::to_string(r.clicks);
        case ProofReport::Kind::Unsolvable: return "unsolvable";
        // The count is left out, so a failed report reads back with 0 clicks whatever bound it
        // held.
        case ProofReport::Kind::Failed: return "failed " + r.error;
    }
    return {};
}

std::optional<ProofReport> readProofReport(const std::string& bytes) {
    auto number = [&](size_t from) -> std::optional<int> {
        int v = 0;
        const char* end = bytes.data() + bytes.size();
        auto [p, ec] = std::from_chars(bytes.data() + from, end, v);
        // The number must fill the rest of the text: "proven 12" gives 12, while "proven 12x" and
        // "proven " give nothing.
        if (ec != std::errc() || p != end || v < 0) return std::nullopt;
        return v;
    };
    auto starts = [&](const char* word) { return bytes.rfind(word, 0) == 0; };
    if (starts("searching ")) {
        if (auto n = number(10)) return ProofReport{ProofReport::Kind::Searching, *n, {}};
    } else if (starts("proven ")) {
        if (auto n = number(7)) return ProofReport{ProofReport::Kind::Proven, *n, {}};
    } else if (bytes == "unsolvable") {
        return ProofReport{ProofReport::Kind::Unsolvable, 0, {}};
    } else if (starts("failed ")) {
        return ProofReport{ProofReport::Kind::Failed, 0, bytes.substr(7)};
    }
    return std::nullopt;
}

}  // namespace vessamire
