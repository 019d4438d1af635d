/*
 * Formats a time_t as text in local time or UTC; broken_down hides the reversed argument order of
 * the Windows and POSIX calls.
 */
#include "clock_text.h"

#include <cstdio>
#include <cstdlib>

namespace console {

namespace {

std::tm broken_down(std::time_t t, bool utc) {
    std::tm tm{};
#ifdef _WIN32
    if (utc)
        gmtime_s(&tm, &t);
    else
        localtime_s(&tm, &t);
#else
    if (utc)
        gmtime_r(&t, &tm);
    else
        localtime_r(&t, &tm);
#endif
    return tm;
}

} // namespace

std::string clock_text(std::time_t t, const char* format, bool utc) {
    const std::tm tm = broken_down(t, utc);
    char text[64];
    // strftime returns 0 when the result does not fit in 64 bytes; the caller then gets an empty
    // string.
    return std::strftime(text, sizeof text, format, &tm) > 0 ? std::string(text) : std::string();
}

std::string local_iso_time(std::time_t t) {
    // strftime's %z is a zone's name in the Windows runtime: the offset is the local clock's distance from UTC.
    const std::tm local = broken_down(t, false);
    const std::tm utc = broken_down(t, true);
    int days = local.tm_yday - utc.tm_yday;
    // Across New Year tm_yday jumps, so the year decides. At 01:00 local and 18:00 UTC the day
    // before, 1440 - 17 * 60 = 420 minutes, "+07:00".
    if (local.tm_year != utc.tm_year)
        days = local.tm_year > utc.tm_year ? 1 : -1;
    const int minutes = days * 24 * 60 + (local.tm_hour - utc.tm_hour) * 60 + (local.tm_min - utc.tm_min);
    char offset[16];
    std::snprintf(offset, sizeof offset, "%c%02d:%02d", minutes < 0 ? '-' : '+', std::abs(minutes) / 60,
                  std::abs(minutes) % 60);
    return clock_text(t, "%Y-%m-%dT%H:%M:%S", false) + offset;
}

} // namespace console
