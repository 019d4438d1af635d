/*
 * Accepts a file name by its fixed beginning and ending alone, in any mix of ASCII case; whatever
 * stands between is not checked.
 */
#include "operations.h"

namespace junk {

bool is_thumbnail_cache_name(std::string_view name) {
    constexpr std::string_view prefix = "thumbcache_";
    constexpr std::string_view suffix = ".db";
    // Keeps both substr calls in range and the two parts from overlapping: 11 + 3 = 14 characters
    // at least, so "thumbcache_.db" still passes.
    if (name.size() < prefix.size() + suffix.size())
        return false;
    // ASCII lower-casing only: the locale must not change which files are deleted.
    const auto same_lower = [](std::string_view text, std::string_view lower) {
        for (std::size_t i = 0; i < lower.size(); ++i) {
            const char c = text[i];
            if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != lower[i])
                return false;
        }
        return true;
    };
    return same_lower(name.substr(0, prefix.size()), prefix) &&
           same_lower(name.substr(name.size() - suffix.size()), suffix);
}

} // namespace junk
