/*
 * Builds one-level packs for the daily level and for levels opened from a code, keeps them in the
 * shared GameState and starts the level scene on them. A code's text is decoded and checked, then
 * handed to a BoardProof whose result is read later. The solved days live in the JSON store passed
 * in, from which the streak is counted.
 */
#include "puzzle/shared_levels.h"

#include <algorithm>
#include <set>

#include "context/board_proof.h"
#include "context/game.h"
#include "context/game_state.h"
#include "context/scenes.h"
#include "leveldata/level_code.h"
#include "leveldata/level_data.h"
#include "leveldata/pack.h"
#include "solver/generator.h"

namespace vessamire {

namespace {

// Enough for a streak of a year and then some; older days are let go.
constexpr size_t kDaysKept = 400;

}  // namespace

CivilDate SharedLevels::today() { return utcDate(static_cast<int64_t>(Game::host().nowMs())); }

bool SharedLevels::openDaily(CivilDate date) {
    GameState& st = Game::state();
    const std::string name = dateText(date);
    // A second opening on the same date reuses the pack. Pack and date are written only after the
    // generator succeeds, so a failure leaves the earlier daily level as it was.
    if (st.dailyDate != name || !st.levelPacks.count(DAILY)) {
        GeneratedLevel g;
        try {
            g = generateLevel(dailyKnobs(date));
        } catch (const std::exception& e) {
            Game::log(std::string("daily level: ") + e.what());
            return false;
        }
        Pack p;
        addLevel(p, writeLevelData(g.cogs, g.hearts), 0, g.clicks);
        st.levelPacks[DAILY] = std::move(p);
        st.dailyDate = name;
    }
    Game::scenes().level(0, DAILY);
    return true;
}

std::optional<std::string> SharedLevels::openCode(const std::string& code) {
    if (std::optional<std::string> refused = loadCode(code)) return refused;
    Game::scenes().level(0, CODE);
    return std::nullopt;
}

// Decoding and checking come before any write, so a refused code leaves the previous code level
// and its proof in place.
std::optional<std::string> SharedLevels::loadCode(const std::string& code) {
    std::string data;
    try {
        data = decodeLevelCode(code);
    } catch (const LevelCodeError& e) {
        return std::string(e.what());
    }
    const LevelData d = readLevelData(data);
    if (d.truncated || d.cogs.empty() || d.hearts.empty()) return std::string("the level code holds no level to play");
    Pack p;
    // The best count is not known until the level's proof is in: the level shows none till then.
    addLevel(p, data, 0, 0);
    Game::state().levelPacks[CODE] = std::move(p);
    std::unique_ptr<BoardProof>& proof = Game::state().codeProof;
    if (!proof) proof = std::make_unique<BoardProof>();
    proof->prove(data, 0);
    return std::nullopt;
}

std::optional<int> SharedLevels::provenBest() {
    const GameState& st = Game::state();
    auto pack = st.levelPacks.find(CODE);
    if (!st.codeProof || pack == st.levelPacks.end() || pack->second.levels.empty()) return std::nullopt;
    const BoardProof& proof = *st.codeProof;
    // The proof object is reused from code to code, so its board must equal the level now in the
    // pack; otherwise the count of another board could be shown.
    if (proof.state() != BoardProof::State::Proven || proof.board() != pack->second.levels[0]) return std::nullopt;
    return proof.clicks();
}

std::optional<std::string> SharedLevels::codeInAddress(const std::string& address) {
    const size_t hash = address.find('#');
    if (hash == std::string::npos) return std::nullopt;
    const std::string fragment = address.substr(hash + 1);
    // "level=CODE", alone or among other parts joined by '&'.
    size_t at = 0;
    // In "a=1&level=XY" the first part is "a=1"; the next starts at 4 and yields "XY". An empty
    // "level=" is passed over. The last part ends at size(), which puts `at` one past it and ends
    // the loop.
    while (at <= fragment.size()) {
        size_t end = fragment.find('&', at);
        if (end == std::string::npos) end = fragment.size();
        const std::string part = fragment.substr(at, end - at);
        if (part.rfind("level=", 0) == 0 && part.size() > 6) return part.substr(6);
        at = end + 1;
    }
    return std::nullopt;
}

std::string SharedLevels::reportExtra(const std::string& mode, const std::string& data) {
    if (mode == CODE) return "&data=" + encodeLevelCode(data);
    if (mode == DAILY) return "&daily=" + dailyDate();
    return {};
}

std::string SharedLevels::codeOf(const std::string& data) { return encodeLevelCode(data); }

const std::string& SharedLevels::dailyDate() { return Game::state().dailyDate; }

void SharedLevels::recordDailySolve(nlohmann::json& store, const std::string& date) {
    std::set<std::string> days;
    // A missing list, or one that is no array, counts as empty. Entries that do not parse as dates
    // are dropped when the list is written back.
    if (auto it = store.find(DAILY_DAYS); it != store.end() && it->is_array())
        for (const auto& d : *it)
            if (d.is_string() && parseDateText(d.get<std::string>())) days.insert(d.get<std::string>());
    // The set holds a date once, so a repeated solve adds nothing.
    days.insert(date);
    while (days.size() > kDaysKept) days.erase(days.begin());
    store[DAILY_DAYS] = nlohmann::json(std::vector<std::string>(days.begin(), days.end()));
}

int SharedLevels::streak(const nlohmann::json& store, CivilDate today) {
    std::set<int64_t> days;
    if (auto it = store.find(DAILY_DAYS); it != store.end() && it->is_array())
        for (const auto& d : *it)
            if (d.is_string())
                if (auto date = parseDateText(d.get<std::string>())) days.insert(daysFromCivil(*date));
    int64_t day = daysFromCivil(today);
    // With days 10, 11 and 12 solved and today 13, counting starts at 12 and gives 3; with 12
    // missing too it gives 0.
    if (!days.count(day)) --day;
    int n = 0;
    while (days.count(day)) ++n, --day;
    return n;
}

}  // namespace vessamire
