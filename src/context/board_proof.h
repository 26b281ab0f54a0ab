#pragma once
// A board's best count, proven off the frame as the host's background work: the editor proves
// each board it is shown, a level from outside the pack proves its own. Proving another board
// cancels the proof before it; what a proof tells arrives between frames.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace vessamire {

class Host;

class BoardProof {
public:
    enum class State { Idle, Searching, Proven, Unsolvable, Failed, Cancelled };

    BoardProof() = default;
    ~BoardProof();
    BoardProof(const BoardProof&) = delete;
    BoardProof& operator=(const BoardProof&) = delete;

    // Proves this board (level data and its flag word) on the game's host, cancelling the
    // proof of any other; the board already proven or being proven goes on as it is.
    void prove(const std::string& levelData, int32_t flags);
    // Stops the proof in flight (Cancelled); an answer already in stays.
    void cancel();

    State state() const { return inner_->state; }
    // While searching: no solution has fewer clicks. Once proven: the minimum.
    int clicks() const { return inner_->clicks; }
    const std::string& board() const { return inner_->board; }
    // Heard once the board's answer is in (proven, unsolvable or failed).
    std::function<void(const BoardProof&)> onAnswer;

    // For the player: "Best possible: N", "at least N clicks" while searching, "Unsolvable";
    // empty otherwise. `clicksWord` is the game's lower-case word for clicks.
    std::string text(const std::string& clicksWord) const;
    nlohmann::json dump() const;
    static const char* stateName(State s);

private:
    struct Inner {
        State state = State::Idle;
        int clicks = 0;
        std::string board;
        int32_t flags = 0;
        std::string error;
        int job = 0;     // the host's id of the proof in flight, 0 for none
        int started = 0;  // proofs started, for the dump
        Host* host = nullptr;
    };
    void answer(const std::string& bytes, bool ok);
    std::shared_ptr<Inner> inner_ = std::make_shared<Inner>();
};

}  // namespace vessamire
