// The page's worker for background jobs (BUILD_AS_WORKER): the browser build has no threads,
// so the host hands a job to this program of its own, which runs the same function the
// desktop runs on a thread and answers with one tag byte before the bytes: 'p' for progress,
// 'd' for the answer, 'f' for a failure.
#include <emscripten.h>

#include <exception>
#include <string>

#include "solver/proof_job.h"

namespace {

void respond(char tag, const std::string& bytes, bool last) {
    std::string reply = tag + bytes;
    if (last) emscripten_worker_respond(reply.data(), static_cast<int>(reply.size()));
    else emscripten_worker_respond_provisionally(reply.data(), static_cast<int>(reply.size()));
}

}  // namespace

// The message is the job's kind, a NUL, and its input.
extern "C" EMSCRIPTEN_KEEPALIVE void vessamire_job(char* data, int size) {
    const std::string message(data ? data : "", data ? static_cast<size_t>(size) : 0);
    const size_t nul = message.find('\0');
    const std::string kind = message.substr(0, nul);
    const std::string input = nul == std::string::npos ? std::string() : message.substr(nul + 1);
    try {
        if (kind == vessamire::kProofJob) {
            // One thread here; a cancel ends the whole worker, so no flag is needed.
            respond('d', vessamire::runProof(input, 1, nullptr, [](const std::string& told) { respond('p', told, false); }),
                    true);
            return;
        }
        respond('f', "no function runs jobs of kind " + kind, true);
    } catch (const std::exception& e) {
        respond('f', e.what(), true);
    }
}

int main() { return 0; }
