#include "platform.h"
#include "wide_text.h"

#include <windows.h>
// The shell headers need windows.h first.
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

namespace platform {

namespace {

// The path can exceed MAX_PATH (long-path aware systems); the call truncates silently, so grow and retry.
std::wstring module_path() {
    constexpr DWORD LIMIT = 1 << 16;
    for (DWORD size = MAX_PATH; size <= LIMIT; size *= 2) {
        std::wstring buffer(size, L'\0');
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), size);
        if (length == 0)
            return {};
        if (length < size) {
            buffer.resize(length);
            return buffer;
        }
    }
    return {};
}

} // namespace

bool is_windows() {
    return true;
}

std::optional<std::int64_t> query_recycle_bin_size() {
    SHQUERYRBINFO info{};
    info.cbSize = sizeof(info);
    if (SHQueryRecycleBinW(nullptr, &info) != S_OK)
        return std::nullopt;
    return static_cast<std::int64_t>(info.i64Size);
}

bool empty_recycle_bins() {
    constexpr DWORD QUIET = SHERB_NOCONFIRMATION | SHERB_NOPROGRESSUI | SHERB_NOSOUND;
    return SUCCEEDED(SHEmptyRecycleBinW(nullptr, nullptr, QUIET));
}

bool set_app_user_model_id(const std::string& id_utf8) {
    const std::wstring id = detail::to_wide(id_utf8);
    if (id.empty())
        return false;
    return SUCCEEDED(SetCurrentProcessExplicitAppUserModelID(id.c_str()));
}

bool is_admin() {
    return IsUserAnAdmin() != FALSE;
}

Elevation run_elevated(const std::string& parameters_utf8) {
    const std::wstring path = module_path();
    if (path.empty())
        return Elevation::failed;
    const std::wstring parameters = detail::to_wide(parameters_utf8);

    // The shell may hand the request to COM objects, which need an apartment on this thread.
    // RPC_E_CHANGED_MODE means the thread already has one of another kind: use it, and leave it be.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    // The process ends right after a start: the shell must be done with the request before this returns.
    info.fMask = SEE_MASK_NOASYNC;
    info.lpVerb = L"runas";
    info.lpFile = path.c_str();
    info.lpParameters = parameters.empty() ? nullptr : parameters.c_str();
    info.nShow = SW_SHOWNORMAL;
    const bool ok = ShellExecuteExW(&info) != FALSE;
    const DWORD error = ok ? ERROR_SUCCESS : GetLastError();
    if (SUCCEEDED(com))
        CoUninitialize();

    // hInstApp is not a real handle: values above 32 mean the copy was started, the rest are error codes.
    if (ok && reinterpret_cast<INT_PTR>(info.hInstApp) > 32)
        return Elevation::started;
    return error == ERROR_CANCELLED ? Elevation::refused : Elevation::failed;
}

std::string executable_path() {
    return detail::to_utf8(module_path());
}

std::vector<std::string> command_line_arguments() {
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (arguments == nullptr)
        return {};
    std::vector<std::string> result;
    result.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        result.push_back(detail::to_utf8(arguments[i]));
    LocalFree(arguments);
    return result;
}

namespace detail {
bool send_to_shell(const ShellRequest& request) {
    const std::wstring verb = detail::to_wide(request.verb);
    const std::wstring target = detail::to_wide(request.target);
    // ShellExecuteW returns a value above 32 when the shell took the request; the rest are error codes.
    const HINSTANCE result = ShellExecuteW(nullptr, verb.c_str(), target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(result) > 32;
}
} // namespace detail

} // namespace platform
