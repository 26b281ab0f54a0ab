#pragma once
// A solve as one value: the win makes it once and hands it down, and progress
// records it without looking back at the scene.
#include <string>

namespace vessamire {

struct Solve {
    std::string hash;        // the level's MD5, as its record and histogram are keyed
    int clicks = 0;
    std::string code;        // the solution code: the clicks that count, oldest first
    int previousBest = 0;    // the least clicks of the record before it; 0 for none
    bool solvedBefore = false;  // the record was completed before it
    // For a level the server cannot know by its hash alone, what its report carries besides:
    // "&data=CODE" (a code level's data) or "&daily=YYYY-MM-DD" (the daily level's date).
    std::string reportExtra;
};

// Everything a solve leaves in the game store, on disk together in one flush: the
// level's record, one more player in its histogram (the statistics document) and
// the report, when there is a player id to send it with; then the report is sent.
void recordSolve(const Solve& solve);

}  // namespace vessamire
