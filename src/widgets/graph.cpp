#include "widgets/graph.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <string>

#include "content/pictures.h"
#include "context/palette.h"

namespace vessamire {

namespace {

// Far wider than any histogram the game shows; a document from outside with
// absurd counts and no folding must not ask for a giant bitmap.
constexpr long long MAX_SIZE = 4096;
// Counts beyond this are not clicks anybody made; they would only overflow the layout.
constexpr long long MAX_COUNT = 1000000000;

constexpr Pixel opaque(uint32_t rgb) { return 0xFF000000u | rgb; }

// Sums of players stay finite, so that every bar's share of the peak is a number.
void addPlayers(double& sum, double players) {
    sum = std::min(sum + players, std::numeric_limits<double>::max());
}

// Click count -> players, from the members that read as such.
std::map<long long, double> readHistogram(const nlohmann::json& histogram) {
    std::map<long long, double> out;
    for (auto it = histogram.begin(); it != histogram.end(); ++it) {
        const std::string& key = it.key();
        long long count = 0;
        auto [end, err] = std::from_chars(key.data(), key.data() + key.size(), count);
        if (key.empty() || err != std::errc() || end != key.data() + key.size() || count < 0 || count > MAX_COUNT)
            continue;
        if (!it.value().is_number()) continue;
        const double players = it.value().get<double>();
        if (!std::isfinite(players) || players < 0) continue;
        addPlayers(out[count], players);
    }
    return out;
}

long long ceilTo10(double v) { return static_cast<long long>(std::ceil(v / 10.0)) * 10; }

}  // namespace

std::shared_ptr<Bitmap> Graph::makeGraph(const nlohmann::json* histogram, const GraphOptions& o) {
    if (!histogram || !histogram->is_object()) return nullptr;
    std::map<long long, double> entries = readHistogram(*histogram);
    const long long h = std::clamp(o.height, 0, static_cast<int>(MAX_SIZE));

    long long shift = 0;
    if (o.canShift && !entries.empty())
        shift = std::max(0LL, ceilTo10(static_cast<double>(entries.begin()->first - 17)));

    const bool folds = o.maxX != 0;
    const long long last = static_cast<long long>(o.maxX) + shift;

    // Counts past the last column are added to it.
    bool folded = false;
    long long top = 0;
    double peak = 1;
    std::map<long long, double> shown;
    for (const auto& [count, players] : entries) {
        if (count == 0 && !o.show0) continue;
        if (folds && count > last) {
            addPlayers(shown[last], players);
            folded = true;
        } else {
            addPlayers(shown[count], players);
        }
    }
    for (const auto& [count, players] : shown) {
        top = std::max(top, count);
        peak = std::max(peak, players);
    }

    long long highlight = o.highlight;
    if (folds && highlight > last) highlight = last;

    const long long range = std::max(ceilTo10(static_cast<double>(top)), static_cast<long long>(o.minX));
    const long long offset = (o.show0 ? 2 : 0) - shift;

    long long width = range + o.extraWidth + offset + 6 + (folded ? 4 : 0);
    width = std::clamp(width, 1LL, MAX_SIZE);
    auto bmp = std::make_shared<Bitmap>(static_cast<int>(width), static_cast<int>(h + 12), opaque(palette::BLACK));

    // Bars: h / peak pixels a player, at most 4; the product first so exact heights stay exact.
    const bool capped = static_cast<double>(h) / peak > 4;
    for (const auto& [count, players] : shown) {
        // Counts near the largest double overflow the product: then the share first.
        const double product = players * static_cast<double>(h);
        const double exact = capped ? players * 4 : std::isfinite(product) ? product / peak : players / peak * h;
        const long long bar = static_cast<long long>(std::ceil(std::min(exact, static_cast<double>(h))));
        const long long x = count + 1 + offset;
        if (x < 0 || x >= width) continue;
        const Pixel colour = opaque(count == highlight ? palette::PINK : palette::WHITE);
        bmp->fillRect(static_cast<int>(x), static_cast<int>(h + 2 - bar), 1, static_cast<int>(bar), colour);
    }

    // The axis, cut off where it would start left of the bitmap.
    const long long axisFrom = (o.show0 ? 1 : 2) + offset;
    const long long axisLength = range + (o.show0 ? 1 : 0);
    const long long axisLeft = std::max(0LL, axisFrom), axisRight = std::min(width, axisFrom + axisLength);
    if (axisRight > axisLeft)
        bmp->fillRect(static_cast<int>(axisLeft), static_cast<int>(h + 2), static_cast<int>(axisRight - axisLeft), 1,
                      opaque(palette::GREY));

    // Ticks with their numbers; a bad spacing still ticks every column rather than never ending.
    const long long step = std::max(1LL, static_cast<long long>(o.markers / o.scale));
    const int row = static_cast<int>(h + 5);
    for (long long t = (o.show0 ? 0 : step) + shift; t <= range && t + offset < width; t += step) {
        bmp->set(static_cast<int>(t + 1 + offset), static_cast<int>(h + 3), opaque(palette::GREY));
        drawNumber(static_cast<long long>(static_cast<double>(t) * o.scale), bmp,
                   Point{static_cast<double>(t + offset), static_cast<double>(row)});
        if (folded && t == last) {
            DrawParams p;
            p.x = static_cast<double>(t + 6 + offset);
            p.y = row;
            p.tint = palette::WHITE;
            bmp->draw(*assets::pictureBitmap("NUMBER_FONT"), {OVERFLOW_FRAME * DIGIT_W, 0, DIGIT_W, DIGIT_H}, p);
        }
    }
    return bmp;
}

std::shared_ptr<Bitmap> Graph::drawNumber(long long value, std::shared_ptr<Bitmap> target, std::optional<Point> at) {
    if (value < 0) value = 0;
    const std::string digits = std::to_string(value);
    const int n = static_cast<int>(digits.size());
    const int w = 4 * n - 1;
    if (!target) target = std::make_shared<Bitmap>(w, DIGIT_H, 0);

    // Centred on x + 2; the half pixel of an odd width is rounded down.
    int left = 0, top = 0;
    if (at) {
        left = static_cast<int>(std::floor(at->x + 2 - w / 2.0));
        top = static_cast<int>(std::floor(at->y));
    }
    const Bitmap& sheet = *assets::pictureBitmap("NUMBER_FONT");
    // The digits keep the sheet's own colours; blanks let the ground show.
    int x = left + w - DIGIT_W;
    for (long long v = value, i = 0; i < n; ++i, v /= 10, x -= 4)
        target->copyPixels(sheet, {static_cast<int>(v % 10) * DIGIT_W, 0, DIGIT_W, DIGIT_H}, x, top, true);
    return target;
}

}  // namespace vessamire
