// The console of a console command, whether the program was built as a window program or not.

#include "administration.h"

#include <algorithm>

#include <windows.h>

#include "wide_text.h"

namespace platform {

namespace {

// A handle that leads somewhere: a console, a file or a pipe.
bool usable(HANDLE handle) {
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

} // namespace

void connect_console() {
    const bool out = usable(::GetStdHandle(STD_OUTPUT_HANDLE));
    const bool err = usable(::GetStdHandle(STD_ERROR_HANDLE));
    if (out && err)
        return;
    // A window program started from cmd or PowerShell has no console of its own: it writes to its
    // parent's, which a redirected handle (kept above) never replaces.
    if (!::AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    const HANDLE console = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         nullptr, OPEN_EXISTING, 0, nullptr);
    if (console == INVALID_HANDLE_VALUE)
        return;
    if (!out)
        ::SetStdHandle(STD_OUTPUT_HANDLE, console);
    if (!err)
        ::SetStdHandle(STD_ERROR_HANDLE, console);
}

void write_text(bool to_error, const std::string& text_utf8) {
    const HANDLE handle = ::GetStdHandle(to_error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    if (!usable(handle) || text_utf8.empty())
        return;
    DWORD mode = 0;
    if (::GetConsoleMode(handle, &mode)) {
        // A console shows UTF-16 whatever its code page; bytes would come out in the OEM code page.
        const std::wstring wide = detail::to_wide(text_utf8);
        for (std::size_t done = 0; done < wide.size();) {
            DWORD written = 0;
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 16 * 1024));
            if (!::WriteConsoleW(handle, wide.data() + done, chunk, &written, nullptr) || written == 0)
                return;
            done += written;
        }
        return;
    }
    for (std::size_t done = 0; done < text_utf8.size();) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text_utf8.size() - done, 1 << 20));
        if (!::WriteFile(handle, text_utf8.data() + done, chunk, &written, nullptr) || written == 0)
            return;
        done += written;
    }
}

} // namespace platform
