#pragma once
// The operator's page: per level the players, verified and rejected reports, the best count
// against the pack's proven count and the histogram as SVG; the same for the daily levels of the
// last days; then recent alerts and rejections.
#include <map>
#include <string>
#include <vector>

#include "server/level_index.h"
#include "server/storage.h"

namespace vessamire::server {

struct DashboardData {
    int64_t players = 0;
    std::map<std::string, std::map<int32_t, int64_t>> histograms;  // level hash -> clicks -> players
    std::map<std::string, LevelTotals> totals;
    std::vector<DailyLevel> daily;  // the newest day first
    int64_t codeLevels = 0;         // code levels kept
    std::vector<Alert> alerts;
    std::vector<Rejection> rejections;
    int64_t now = 0;  // ms since the epoch
};

std::string renderDashboard(const LevelIndex& levels, const DashboardData& data);

// A histogram as an inline SVG picture; the bar of `best` stands out.
std::string histogramSvg(const std::map<int32_t, int64_t>& bars, int32_t proven);

// Text made safe for HTML content and attribute values.
std::string htmlEscape(std::string_view text);

}  // namespace vessamire::server
