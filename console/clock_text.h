#pragma once

// Times as the console writes them.

#include <ctime>
#include <string>

namespace console {

/// `t` formatted by strftime's `format`, in UTC or in local time.
std::string clock_text(std::time_t t, const char* format, bool utc);

} // namespace console
