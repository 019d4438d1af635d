#pragma once

// Times as the console writes them.

#include <ctime>
#include <string>

namespace console {

/// `t` formatted by strftime's `format`, in UTC or in local time.
std::string clock_text(std::time_t t, const char* format, bool utc);

/// `t` in local time as ISO 8601 with the offset from UTC: "2027-01-03T09:41:49+07:00".
std::string local_iso_time(std::time_t t);

} // namespace console
