/*
 * Turns a day count into text by a small pattern. The value's magnitude becomes whole
 * milliseconds, integer division splits those into days and time parts, and one pass over the
 * pattern writes them out. DayOfMonth does the calendar arithmetic for the day, and Append pads
 * the numbers with zeros.
 */
#include "platform/DateTimeFormat.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace vx {

namespace {

// Day of the month of a day count from 30 December 1899 (proleptic Gregorian calendar).
int DayOfMonth(std::int64_t days) {
    // Days from 1 March of year 0 (civil-from-days); 1899-12-30 is 25569 days before
    // 1970-01-01, which is day 719468 of that count.
    const std::int64_t z = days - 25569 + 719468;
    // The shift by 146096 makes the truncating division round down for negative z.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months are counted from March here, so a leap day falls at the end of the year. Day 0 gives
    // doy 304 and mp 9, hence 304 - 275 + 1 = 30.
    const std::int64_t mp = (5 * doy + 2) / 153;
    return static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
}

void Append(std::string& out, std::int64_t value, int width) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%0*lld", width, static_cast<long long>(value));
    out += buf;
}

}  // namespace

std::string FormatDateTime(std::string_view format, double dateTime, char dateSeparator) {
    std::string out;
    // From 1e11 days on the milliseconds leave the 64-bit range: no text.
    if (!(std::fabs(dateTime) < 1e11)) return out;
    // Rounding before the split lets a carry reach the larger parts: 0.999999999 gives 86400000
    // ms, which is day 1 at 00:00:00.000 and not a 60th second.
    const double ms = std::nearbyint(std::fabs(dateTime) * 86400000.0);
    const auto total = static_cast<std::int64_t>(ms);
    const std::int64_t days = total / 86400000;
    std::int64_t rest = total % 86400000;
    const std::int64_t hours = rest / 3600000;
    rest %= 3600000;
    const std::int64_t minutes = rest / 60000;
    rest %= 60000;
    const std::int64_t seconds = rest / 1000;
    const std::int64_t millis = rest % 1000;
    for (std::size_t i = 0; i < format.size();) {
        const std::string_view tail = format.substr(i);
        if (tail.starts_with("zzz")) {
            Append(out, millis, 3);
            i += 3;
        } else if (tail.starts_with("dd")) {
            Append(out, DayOfMonth(days), 2);
            i += 2;
        } else if (tail.starts_with("hh")) {
            Append(out, hours, 2);
            i += 2;
        } else if (tail.starts_with("nn")) {
            Append(out, minutes, 2);
            i += 2;
        } else if (tail.starts_with("ss")) {
            Append(out, seconds, 2);
            i += 2;
        } else if (tail[0] == '/') {
            out += dateSeparator;
            ++i;
        } else {
            out += tail[0];
            ++i;
        }
    }
    return out;
}

}  // namespace vx
