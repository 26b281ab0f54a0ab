#pragma once
// A bench level's "# One thread's solution: (x, y) (x, y) ..." line, read as the board's cogs:
// the solution one thread finds, which the search must find on any number of threads. Read by
// bench_solver and by the suite's test of the bench set.
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "solver/board.h"

namespace vessamire {

inline std::optional<std::vector<int>> recordedSolution(const std::string& text, const Board& board) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const std::string mark = "# One thread's solution: ";
        if (line.rfind(mark, 0) != 0) continue;
        std::vector<int> clicks;
        long long x = 0, y = 0;
        int used = 0;
        for (const char* at = line.c_str() + mark.size(); std::sscanf(at, " (%lld, %lld)%n", &x, &y, &used) == 2; at += used)
            clicks.push_back(board.cogAt(x, y));
        return clicks;
    }
    return std::nullopt;
}

}  // namespace vessamire
