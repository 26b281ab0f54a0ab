#include "server/dashboard.h"

#include <algorithm>
#include <ctime>

#include "server/query.h"

namespace vessamire::server {

namespace {
// The game's palette, so the page looks like it belongs to it.
constexpr const char* kPink = "#ff3366";
constexpr const char* kBlack = "#202020";
// Serves both the page's muted text and the histogram's axis line and labels.
constexpr const char* kGrey = "#787878";
constexpr const char* kWhite = "#eeeeee";

// Turns milliseconds into UTC text and drops the part below a second: 1999 gives 1970-01-01
// 00:00:01. A four-digit year makes 19 characters, well within the buffer.
std::string timeText(int64_t ms) {
    std::time_t t = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

// Cut by whole characters, so the page stays UTF-8 whatever was stored.
std::string clip(const std::string& s, size_t n) {
    return s.size() <= n ? s : std::string(clipUtf8(s, n)) + "\xE2\x80\xA6";
}
// A player's id is what their reports carry: the page shows only enough of it to tell players apart.
std::string maskedPlayer(const std::string& uid) { return clip(uid, 4); }
// "1 player", "2 players".
std::string counted(int64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}
}  // namespace

// Works byte by byte in one pass, so the ampersands it writes are not escaped again. Bytes from
// 0x80 up go through unchanged, which keeps UTF-8 text whole.
std::string htmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default:
                // Control characters would only garble the page.
                if (static_cast<unsigned char>(c) < 0x20) out += ' ';
                else out += c;
        }
    }
    return out;
}

std::string histogramSvg(const std::map<int32_t, int64_t>& bars, int32_t proven) {
    const int width = 240, height = 64, base = 52;
    if (bars.empty()) return "<span class=\"muted\">no verified results</span>";
    int32_t lo = bars.begin()->first, hi = bars.rbegin()->first;
    // A long tail of outliers would squash the bars; show at most 40 counts from the best.
    hi = std::min(hi, lo + 39);
    int64_t top = 1;
    for (const auto& [clicks, players] : bars) top = std::max(top, players);
    const int n = hi - lo + 1;
    // Few bars stay bar-shaped instead of filling the picture.
    const double slot = std::min(20.0, static_cast<double>(width - 8) / n);
    std::string svg = "<svg class=\"hist\" width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
                      "\" role=\"img\" aria-label=\"histogram\">";
    svg += "<line x1=\"4\" y1=\"" + std::to_string(base) + ".5\" x2=\"" + std::to_string(width - 4) + "\" y2=\"" +
           std::to_string(base) + ".5\" stroke=\"" + kGrey + "\"/>";
    char buf[256];
    for (const auto& [clicks, players] : bars) {
        if (clicks > hi) break;
        double h = std::max(1.0, 44.0 * static_cast<double>(players) / static_cast<double>(top));
        double x = 4 + slot * (clicks - lo);
        const char* colour = clicks <= proven ? kPink : kWhite;
        std::snprintf(buf, sizeof buf, "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"%s\">", x + 1,
                      base - h, std::max(1.0, slot - 2), h, colour);
        svg += buf + ("<title>" + counted(clicks, "click", "clicks") + ": " + counted(players, "player", "players") +
                      "</title></rect>");
    }
    // The counts at both ends of the axis (one when there is only one).
    std::snprintf(buf, sizeof buf, "<text x=\"4\" y=\"63\" fill=\"%s\" font-size=\"10\">%d</text>", kGrey, lo);
    svg += buf;
    if (hi > lo) {
        std::snprintf(buf, sizeof buf,
                      "<text x=\"%d\" y=\"63\" text-anchor=\"end\" fill=\"%s\" font-size=\"10\">%d</text>",
                      static_cast<int>(4 + slot * n), kGrey, hi);
        svg += buf;
    }
    return svg + "</svg>";
}

namespace {
// One level's row: players, verified and rejected reports, the best against the proven count, the histogram.
std::string levelRow(const std::string& name, const std::string& hash, int32_t proven, const DashboardData& data) {
    auto hist = data.histograms.find(hash);
    static const std::map<int32_t, int64_t> none;
    const auto& bars = hist == data.histograms.end() ? none : hist->second;
    int64_t players = 0;
    for (const auto& [c, n] : bars) players += n;
    auto t = data.totals.find(hash);
    LevelTotals totals = t == data.totals.end() ? LevelTotals{} : t->second;
    std::string best = bars.empty() ? "&ndash;" : std::to_string(bars.begin()->first);
    const char* bestClass = !bars.empty() && bars.begin()->first < proven ? "num bad" : "num";
    std::string h = "<tr><td>" + name + "</td>";
    h += "<td class=\"num\">" + std::to_string(players) + "</td><td class=\"num\">" + std::to_string(totals.verified) +
         "</td><td class=\"num\">" + std::to_string(totals.rejected) + "</td>";
    h += std::string("<td class=\"") + bestClass + "\">" + best + "</td><td class=\"num\">" + std::to_string(proven) +
         "</td><td>" + histogramSvg(bars, proven) + "</td></tr>";
    return h;
}
}  // namespace

std::string renderDashboard(const LevelIndex& levels, const DashboardData& data) {
    std::string h;
    h += "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\">"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
         "<title>Vessamire statistics</title><style>";
    h += std::string("body{background:") + kBlack + ";color:" + kWhite +
         ";font:14px/1.4 sans-serif;margin:24px}"
         "h1{color:" + kPink + ";font-size:22px;margin:0 0 4px}h2{font-size:16px;margin:28px 0 8px}"
         "table{border-collapse:collapse}td,th{padding:4px 10px;text-align:left;vertical-align:middle;"
         "border-bottom:1px solid #333}th{color:" + kGrey + ";font-weight:normal}"
         ".num{text-align:right;font-variant-numeric:tabular-nums}.ok{color:#7c7}.bad{color:" + kPink + "}"
         ".muted{color:" + kGrey + "}code{font-size:12px}.hist{display:block}.t{white-space:nowrap}";
    h += "</style></head><body>";
    h += "<h1>Vessamire statistics</h1><p class=\"muted\">" + counted(data.players, "player", "players") + " &middot; " +
         counted(data.codeLevels, "code level", "code levels") + " kept &middot; as of " + timeText(data.now) +
         " UTC &middot; pink bars reach the proven best</p>";

    h += "<h2>Levels</h2><table><tr><th>level</th><th class=\"num\">players</th><th class=\"num\">verified</th>"
         "<th class=\"num\">rejected</th><th class=\"num\">best</th><th class=\"num\">proven</th>"
         "<th>histogram</th></tr>";
    for (const KnownLevel& level : levels.levels())
        h += levelRow(htmlEscape(level.pack) + " " + std::to_string(level.index) + "<br><code class=\"muted\">" +
                          level.hash.substr(0, 12) + "</code>",
                      level.hash, level.minClicks, data);
    h += "</table>";

    h += "<h2>Daily levels</h2>";
    if (data.daily.empty()) h += "<p class=\"muted\">none reported yet</p>";
    else {
        h += "<table><tr><th>day</th><th class=\"num\">players</th><th class=\"num\">verified</th>"
             "<th class=\"num\">rejected</th><th class=\"num\">best</th><th class=\"num\">proven</th>"
             "<th>histogram</th></tr>";
        for (const DailyLevel& d : data.daily)
            h += levelRow("<span class=\"t\">" + htmlEscape(d.day) + "</span><br><code class=\"muted\">" +
                              htmlEscape(d.level.substr(0, 12)) + "</code>",
                          d.level, d.proven, data);
        h += "</table>";
    }

    h += "<h2>Recent alerts</h2>";
    if (data.alerts.empty()) h += "<p class=\"muted\">none</p>";
    else {
        h += "<table><tr><th>time</th><th>message</th><th>hash</th><th>claim</th></tr>";
        for (const Alert& a : data.alerts) {
            std::string claim = "<span class=\"muted\">no claim</span>";
            if (a.clicks && !a.level.empty()) {
                auto hist = data.histograms.find(a.level);
                bool backed = hist != data.histograms.end() && !hist->second.empty() &&
                              hist->second.begin()->first <= *a.clicks;
                claim = backed ? "<span class=\"ok\">backed by a verified report</span>"
                               : "<span class=\"bad\">not backed</span>";
            }
            h += "<tr><td class=\"t\">" + timeText(a.time) + "</td><td>" + htmlEscape(clip(a.message, 160)) + "</td><td>" +
                 (a.hashOk ? "<span class=\"ok\">valid</span>" : "<span class=\"bad\">wrong</span>") + "</td><td>" +
                 claim + "</td></tr>";
        }
        h += "</table>";
    }

    h += "<h2>Recent rejections</h2>";
    if (data.rejections.empty()) h += "<p class=\"muted\">none</p>";
    else {
        h += "<table><tr><th>time</th><th>player</th><th>level</th><th class=\"num\">clicks</th><th>reason</th></tr>";
        for (const Rejection& r : data.rejections) {
            const KnownLevel* level = levels.find(r.level);
            auto day = std::find_if(data.daily.begin(), data.daily.end(), [&](const DailyLevel& d) { return d.level == r.level; });
            std::string where = level                    ? htmlEscape(level->pack) + " " + std::to_string(level->index)
                                : day != data.daily.end() ? "daily " + htmlEscape(day->day)
                                                          : "<code>" + htmlEscape(clip(r.level, 32)) + "</code>";
            h += "<tr><td class=\"t\">" + timeText(r.time) + "</td><td>" + htmlEscape(maskedPlayer(r.uid)) + "</td><td>" + where +
                 "</td><td class=\"num\">" + htmlEscape(clip(r.clicks, 10)) + "</td><td>" +
                 htmlEscape(clip(r.reason, 120)) + "</td></tr>";
        }
        h += "</table>";
    }
    h += "</body></html>";
    return h;
}

}  // namespace vessamire::server
