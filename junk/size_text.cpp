#include "size_text.h"

#include <cmath>
#include <cstdio>

namespace junk {

std::string human_size(double n) {
    if (std::isnan(n))
        n = 0;
    char text[512]; // wide enough for any double in fixed notation
    if (n < 1024) {
        // Whole bytes, cut toward zero; "+ 0.0" turns a negative zero into a plain one.
        std::snprintf(text, sizeof text, "%.0f B", std::trunc(n) + 0.0);
        return text;
    }
    n /= 1024;
    if (n < 1024) {
        std::snprintf(text, sizeof text, "%.1f KB", n);
        return text;
    }
    n /= 1024;
    if (n < 1024) {
        std::snprintf(text, sizeof text, "%.1f MB", n);
        return text;
    }
    n /= 1024;
    if (n < 1024) {
        std::snprintf(text, sizeof text, "%.2f GB", n);
        return text;
    }
    n /= 1024;
    // TB is the largest unit; a huge value only makes the number longer.
    std::snprintf(text, sizeof text, "%.2f TB", n);
    return text;
}

} // namespace junk
