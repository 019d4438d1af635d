#include "clock_text.h"

namespace console {

std::string clock_text(std::time_t t, const char* format, bool utc) {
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
    char text[64];
    return std::strftime(text, sizeof text, format, &tm) > 0 ? std::string(text) : std::string();
}

} // namespace console
