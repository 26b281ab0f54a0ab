/*
 * Turns a UTC time into a calendar date, and a date into the generator's settings. Day numbers
 * link the parts: utcDate, weekday, parseDateText and dailyKnobs all go through daysFromCivil or
 * civilFromDays, which undo each other for real dates. Nothing here keeps state, so a date gives
 * the same knobs wherever it is worked out.
 */
#include "solver/daily.h"

#include <array>
#include <cstdio>

namespace vessamire {

// Civil dates on the proleptic Gregorian calendar, counted in eras of 400 years.
int64_t daysFromCivil(CivilDate d) {
    // Years run from March here, so January and February belong to the year before and a leap day
    // falls at the year's end.
    const int64_t y = static_cast<int64_t>(d.year) - (d.month <= 2);
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t mp = (d.month + 9) % 12;
    // Days before the month, with March as 0: April gives (153 + 2) / 5 = 31, May (306 + 2) / 5 =
    // 61.
    const int64_t doy = (153 * mp + 2) / 5 + d.day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

CivilDate civilFromDays(int64_t z) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Takes the leap days out before dividing: the era's last day, 146096, gives 145999 / 365 =
    // 399, not 400.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {static_cast<int>(yoe + era * 400 + (month <= 2)), month, day};
}

CivilDate utcDate(int64_t ms) {
    constexpr int64_t kDay = 86400000;
    int64_t days = ms / kDay;
    // Division truncates towards zero: -1 ms gives 0 but belongs to day -1, 1969-12-31.
    if (ms % kDay < 0) --days;
    return civilFromDays(days);
}

int weekday(CivilDate d) {
    const int64_t w = (daysFromCivil(d) + 3) % 7;  // 1970-01-01 was a Thursday
    return static_cast<int>(w < 0 ? w + 7 : w);
}

std::string dateText(CivilDate d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
    return buf;
}

std::optional<CivilDate> parseDateText(std::string_view t) {
    if (t.size() != 10 || t[4] != '-' || t[7] != '-') return std::nullopt;
    auto number = [&](size_t from, size_t len) {
        int v = 0;
        for (size_t i = from; i < from + len; ++i) {
            if (t[i] < '0' || t[i] > '9') return -1;
            v = v * 10 + (t[i] - '0');
        }
        return v;
    };
    const CivilDate d{number(0, 4), number(5, 2), number(8, 2)};
    // A field with a non-digit came back as -1 and is turned away here.
    if (d.year < 1970 || d.month < 1 || d.day < 1) return std::nullopt;
    if (!(civilFromDays(daysFromCivil(d)) == d)) return std::nullopt;  // 2027-02-30 and the like
    return d;
}

GeneratorKnobs dailyKnobs(CivilDate d) {
    struct Day {
        int cogs, hearts, minClicks, maxClicks;
    };
    // Monday first.
    static constexpr std::array<Day, 7> kWeek{{
        {3, 6, 4, 5},
        {3, 7, 5, 6},
        {4, 8, 6, 7},
        {4, 9, 7, 8},
        {4, 10, 8, 9},
        {5, 11, 9, 10},
        {5, 12, 10, 12},
    }};
    const Day& day = kWeek[static_cast<size_t>(weekday(d))];
    GeneratorKnobs k;
    k.seed = static_cast<uint64_t>(d.year) * 10000 + static_cast<uint64_t>(d.month) * 100 + static_cast<uint64_t>(d.day);
    k.cogs = day.cogs;
    // A heart more or less from week to week, so two Mondays do not look alike.
    const int64_t week = daysFromCivil(d) / 7;
    // Shifts the count by -1, 0 or +1: Sunday's 12 becomes 11, 12 or 13. Day 0 was a Thursday, so
    // the shift changes on Thursdays.
    k.hearts = day.hearts + static_cast<int>((week % 3 + 3) % 3) - 1;
    k.minClicks = day.minClicks;
    k.maxClicks = day.maxClicks;
    return k;
}

}  // namespace vessamire
