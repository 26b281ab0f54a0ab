#pragma once
// The levels the server knows, by level hash, and the check of a reported solve: the solution
// code's clicks replayed on the level with the game's rules.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "leveldata/pack.h"
#include "solver/board.h"

namespace vessamire::server {

struct KnownLevel {
    std::string pack;    // the pack's name (the shipped pack is "normal")
    int index = 0;       // within its pack
    std::string hash;
    int32_t flags = 0;
    int32_t minClicks = 0;  // the pack's proven best-possible count
    std::optional<Board> board;  // none when a heart has a random orientation: no replay can check it
};

struct Verdict {
    bool verified = false;
    std::string reason;  // why not, for the operator
};

// A report of `clicks` clicks with solution code `cogs` replayed on `level`.
Verdict verifyOn(const KnownLevel& level, int32_t clicks, std::string_view cogs);

class LevelIndex {
public:
    // Adds every level of a pack; a level already known by hash keeps its first entry.
    void addPack(const std::string& name, const Pack& pack);

    const KnownLevel* find(std::string_view hash) const;
    // In the order the packs and their levels were added.
    const std::vector<KnownLevel>& levels() const { return m_levels; }

    // A report of `clicks` clicks with solution code `cogs` for the level `hash`.
    Verdict verify(std::string_view hash, int32_t clicks, std::string_view cogs) const;

private:
    std::vector<KnownLevel> m_levels;
    std::unordered_map<std::string, size_t> m_byHash;
};

}  // namespace vessamire::server
