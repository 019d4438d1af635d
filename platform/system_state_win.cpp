// What the system itself holds about files and programs now: the renames an update waits to make at
// the next restart, and whether a program holds its lock file.

#include "platform.h"
#include "wide_text.h"

#include <windows.h>

namespace platform {

std::vector<std::string> pending_rename_paths() {
    // The system's own key, which only administrators and the system can write: the user's programs
    // cannot name a file here to keep it, nor take a file away from an update.
    constexpr wchar_t KEY[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
    constexpr wchar_t VALUE[] = L"PendingFileRenameOperations";
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, KEY, 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
        return {};
    std::wstring data;
    DWORD type = 0;
    LSTATUS status = ERROR_MORE_DATA;
    // The value may grow between the calls: ask again while it does.
    for (int attempt = 0; attempt < 4 && status == ERROR_MORE_DATA; ++attempt) {
        DWORD bytes = 0;
        status = ::RegQueryValueExW(key, VALUE, nullptr, &type, nullptr, &bytes);
        if (status != ERROR_SUCCESS)
            break;
        data.assign(bytes / sizeof(wchar_t) + 1, L'\0');
        bytes = static_cast<DWORD>(data.size() * sizeof(wchar_t));
        status = ::RegQueryValueExW(key, VALUE, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &bytes);
        if (status == ERROR_SUCCESS)
            data.resize(bytes / sizeof(wchar_t));
    }
    ::RegCloseKey(key);
    if (status != ERROR_SUCCESS || type != REG_MULTI_SZ)
        return {};
    // Every string up to its NUL, empty ones included: a delete's target is one.
    std::vector<std::string> strings;
    std::size_t start = 0;
    while (start < data.size()) {
        std::size_t end = data.find(L'\0', start);
        if (end == std::wstring::npos)
            end = data.size();
        strings.push_back(detail::to_utf8(std::wstring_view(data).substr(start, end - start)));
        start = end + 1;
    }
    return parse_pending_renames(strings);
}

bool lock_file_held(const std::string& path_utf8) {
    const std::wstring path = detail::to_wide(path_utf8);
    if (path.empty())
        return false;
    // No sharing at all: any open handle of the browser's makes this fail, whatever sharing it allowed.
    // Nothing is deleted: the handle closes without a delete disposition.
    const HANDLE handle = ::CreateFileW(path.c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        ::CloseHandle(handle);
        return false;
    }
    return ::GetLastError() == ERROR_SHARING_VIOLATION;
}

} // namespace platform
