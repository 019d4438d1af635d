/*
 * Reads environment variables and the Windows folder as UTF-8. Both lookups call the wide Win32
 * function with a guessed buffer and, when it is too short, retry with the size the call reported.
 */
#include "platform.h"

#include <windows.h>

#include "wide_text.h"

namespace platform {

std::optional<std::string> environment_variable(const std::string& name_utf8) {
    const std::wstring name = detail::to_wide(name_utf8);
    if (name.empty())
        return std::nullopt;
    std::wstring value(256, L'\0');
    for (int tries = 0; tries < 4; ++tries) {
        // An empty value also returns 0, so a stale ERROR_ENVVAR_NOT_FOUND from an earlier call
        // would make it look unset.
        SetLastError(ERROR_SUCCESS);
        const DWORD got = GetEnvironmentVariableW(name.c_str(), value.data(), static_cast<DWORD>(value.size()));
        if (got == 0) {
            if (GetLastError() == ERROR_ENVVAR_NOT_FOUND)
                return std::nullopt;
            return std::string(); // set, and empty
        }
        // On success the null is not counted: 255 characters fit and give 255, while 256
        // characters give 257 and another round.
        if (got < value.size()) {
            value.resize(got);
            return detail::to_utf8(value);
        }
        value.assign(got, L'\0'); // `got` counts the terminating null when the buffer was short
    }
    return std::nullopt;
}

std::optional<std::string> windows_directory() {
    std::wstring dir(MAX_PATH, L'\0');
    for (int tries = 0; tries < 4; ++tries) {
        const UINT got = GetWindowsDirectoryW(dir.data(), static_cast<UINT>(dir.size()));
        if (got == 0)
            return std::nullopt;
        if (got < dir.size()) {
            dir.resize(got);
            return detail::to_utf8(dir);
        }
        dir.assign(got, L'\0');
    }
    return std::nullopt;
}

} // namespace platform
