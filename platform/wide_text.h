#pragma once

// UTF-8 ↔ UTF-16 for the Win32 calls of this folder and of the engine's Windows walker. Windows only; not
// part of the platform interface.

#include <string>
#include <string_view>

namespace platform::detail {

/// UTF-16 form of `utf8`; invalid sequences become U+FFFD. Empty for empty input or on failure.
std::wstring to_wide(std::string_view utf8);

/// UTF-8 form of `wide`; unpaired surrogates become U+FFFD. Empty for empty input or on failure.
std::string to_utf8(std::wstring_view wide);

} // namespace platform::detail
