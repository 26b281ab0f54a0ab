#pragma once
// The daily level: the generator's knobs and seed from the UTC date alone, so every player
// gets the same level on the same day and the server can make it again to check a report.
// The depth grows over the week, from Monday's short puzzle to Sunday's long one.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "solver/generator.h"

namespace vessamire {

struct CivilDate {
    int year = 1970, month = 1, day = 1;
    bool operator==(const CivilDate&) const = default;
};

// Days since 1970-01-01, and back.
int64_t daysFromCivil(CivilDate d);
CivilDate civilFromDays(int64_t days);

// The UTC date of a time in milliseconds since the epoch.
CivilDate utcDate(int64_t msSinceEpoch);

// 0 Monday to 6 Sunday.
int weekday(CivilDate d);

// "2027-01-03", the day's name in stores, reports and the dashboard.
std::string dateText(CivilDate d);
// Reads "YYYY-MM-DD" of a real day from 1970 to 9999; nothing for anything else.
std::optional<CivilDate> parseDateText(std::string_view text);

// The seed is the date as the number YYYYMMDD, so the level tool can make the day's level again.
GeneratorKnobs dailyKnobs(CivilDate d);

}  // namespace vessamire
