// The local profiles as the system records them, read from HKLM, which only administrators write.

#include "administration.h"

#include <cwchar>

#include <windows.h>

#include "platform.h"
#include "wide_text.h"

namespace platform {

namespace {

constexpr const wchar_t* PROFILE_LIST = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";

// The value `name` of `key` as text; REG_EXPAND_SZ is expanded for %SystemDrive% alone, from the
// Windows folder's drive. Empty when absent or holding any other variable.
std::wstring profile_path(HKEY key) {
    DWORD type = 0;
    DWORD bytes = 0;
    if (::RegQueryValueExW(key, L"ProfileImagePath", nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ) || bytes == 0 || bytes > 64 * 1024)
        return {};
    std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
    if (::RegQueryValueExW(key, L"ProfileImagePath", nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &bytes) !=
        ERROR_SUCCESS)
        return {};
    value.resize(std::wcslen(value.c_str()));
    if (type == REG_EXPAND_SZ) {
        constexpr std::wstring_view SYSTEM_DRIVE = L"%SystemDrive%";
        if (value.size() >= SYSTEM_DRIVE.size() &&
            ::_wcsnicmp(value.c_str(), SYSTEM_DRIVE.data(), SYSTEM_DRIVE.size()) == 0) {
            wchar_t windows[MAX_PATH] = {};
            const UINT got = ::GetSystemWindowsDirectoryW(windows, MAX_PATH);
            if (got < 2 || got >= MAX_PATH || windows[1] != L':')
                return {};
            value.replace(0, SYSTEM_DRIVE.size(), std::wstring(windows, 2));
        }
    }
    return value.find(L'%') == std::wstring::npos ? value : std::wstring();
}

} // namespace

std::vector<ProfileRecord> profile_list() {
    std::vector<ProfileRecord> profiles;
    HKEY list = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, PROFILE_LIST, 0, KEY_READ | KEY_WOW64_64KEY, &list) != ERROR_SUCCESS)
        return profiles;
    wchar_t name[256];
    for (DWORD i = 0;; ++i) {
        DWORD length = 256;
        const LONG status = ::RegEnumKeyExW(list, i, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS)
            break;
        if (status != ERROR_SUCCESS)
            continue;
        // Accounts of this machine or a domain; the service accounts' profiles are the system's.
        if (std::wcsncmp(name, L"S-1-5-21-", 9) != 0)
            continue;
        HKEY entry = nullptr;
        if (::RegOpenKeyExW(list, name, 0, KEY_READ | KEY_WOW64_64KEY, &entry) != ERROR_SUCCESS)
            continue;
        const std::wstring folder = profile_path(entry);
        ::RegCloseKey(entry);
        if (!folder.empty())
            profiles.push_back({detail::to_utf8(name), detail::to_utf8(folder)});
    }
    ::RegCloseKey(list);
    return profiles;
}

} // namespace platform
