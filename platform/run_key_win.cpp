#include "platform.h"
#include "wide_text.h"

#include <windows.h>

namespace platform {

namespace {

constexpr const wchar_t* RUN_KEY = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Owns an open registry key so that every way out of an operation closes it.
class OpenKey final {
public:
    OpenKey() = default;
    ~OpenKey() {
        if (_key != nullptr)
            RegCloseKey(_key);
    }
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;

    PHKEY out() { return &_key; }
    HKEY get() const { return _key; }

private:
    HKEY _key = nullptr;
};

// An empty name would address the key's default value, which is not a Run entry.
bool usable_name(const std::string& name_utf8) {
    return !name_utf8.empty();
}

} // namespace

bool run_value_exists(const std::string& name_utf8) {
    if (!usable_name(name_utf8))
        return false;
    OpenKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, RUN_KEY, 0, KEY_QUERY_VALUE, key.out()) != ERROR_SUCCESS)
        return false;
    const std::wstring name = detail::to_wide(name_utf8);
    return RegQueryValueExW(key.get(), name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

std::optional<std::string> read_run_value(const std::string& name_utf8) {
    if (!usable_name(name_utf8))
        return std::nullopt;
    OpenKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, RUN_KEY, 0, KEY_QUERY_VALUE, key.out()) != ERROR_SUCCESS)
        return std::nullopt;
    const std::wstring name = detail::to_wide(name_utf8);
    // The value may grow between asking its size and reading it; a few rounds settle that.
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD type = 0;
        DWORD bytes = 0;
        if (RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS)
            return std::nullopt;
        if (type != REG_SZ && type != REG_EXPAND_SZ)
            return std::nullopt;
        // One spare character: registry strings are not guaranteed to end in a null.
        std::wstring data(bytes / sizeof(wchar_t) + 1, L'\0');
        DWORD capacity = static_cast<DWORD>(data.size() * sizeof(wchar_t));
        const LSTATUS status =
            RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, reinterpret_cast<LPBYTE>(data.data()), &capacity);
        if (status == ERROR_MORE_DATA)
            continue;
        if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
            return std::nullopt;
        data.resize(capacity / sizeof(wchar_t));
        while (!data.empty() && data.back() == L'\0')
            data.pop_back();
        return detail::to_utf8(data);
    }
    return std::nullopt;
}

bool write_run_value(const std::string& name_utf8, const std::string& data_utf8) {
    if (!usable_name(name_utf8))
        return false;
    const std::wstring data = detail::to_wide(data_utf8);
    const std::size_t bytes = (data.size() + 1) * sizeof(wchar_t);
    if (bytes > MAXDWORD)
        return false;
    OpenKey key;
    // Created when missing: a new profile need not have a Run key yet.
    if (RegCreateKeyExW(HKEY_CURRENT_USER, RUN_KEY, 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.out(), nullptr) !=
        ERROR_SUCCESS)
        return false;
    const std::wstring name = detail::to_wide(name_utf8);
    return RegSetValueExW(key.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                          static_cast<DWORD>(bytes)) == ERROR_SUCCESS;
}

bool delete_run_value(const std::string& name_utf8) {
    if (!usable_name(name_utf8))
        return false;
    OpenKey key;
    const LSTATUS opened = RegOpenKeyExW(HKEY_CURRENT_USER, RUN_KEY, 0, KEY_SET_VALUE, key.out());
    if (opened == ERROR_FILE_NOT_FOUND)
        return true;
    if (opened != ERROR_SUCCESS)
        return false;
    const std::wstring name = detail::to_wide(name_utf8);
    const LSTATUS deleted = RegDeleteValueW(key.get(), name.c_str());
    return deleted == ERROR_SUCCESS || deleted == ERROR_FILE_NOT_FOUND;
}

} // namespace platform
