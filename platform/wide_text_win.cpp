/*
 * Converts between UTF-8 and UTF-16 in two passes: one call measures the result, a second fills a
 * string of exactly that size.
 */
#include "wide_text.h"

#include <climits>

#include <windows.h>

namespace platform::detail {

std::wstring to_wide(std::string_view utf8) {
    // The API takes int lengths and treats a length of 0 as an error, so both cases end here.
    if (utf8.empty() || utf8.size() > static_cast<std::size_t>(INT_MAX))
        return {};
    const int in_len = static_cast<int>(utf8.size());
    // With an explicit input length no terminating null is counted or written, and embedded nulls
    // are kept.
    const int out_len = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), in_len, nullptr, 0);
    if (out_len <= 0)
        return {};
    std::wstring out(static_cast<std::size_t>(out_len), L'\0');
    if (MultiByteToWideChar(CP_UTF8, 0, utf8.data(), in_len, out.data(), out_len) != out_len)
        return {};
    return out;
}

std::string to_utf8(std::wstring_view wide) {
    if (wide.empty() || wide.size() > static_cast<std::size_t>(INT_MAX))
        return {};
    const int in_len = static_cast<int>(wide.size());
    const int out_len = WideCharToMultiByte(CP_UTF8, 0, wide.data(), in_len, nullptr, 0, nullptr, nullptr);
    if (out_len <= 0)
        return {};
    std::string out(static_cast<std::size_t>(out_len), '\0');
    if (WideCharToMultiByte(CP_UTF8, 0, wide.data(), in_len, out.data(), out_len, nullptr, nullptr) != out_len)
        return {};
    return out;
}

} // namespace platform::detail
