// Places on Windows: a handle opened with backup semantics, identified by volume serial and
// 128-bit file ID, named by the final path the system gives the handle (long names, true case).

#include "place.h"

#include <cstring>
#include <string>

#include <windows.h>
#include <winternl.h>

#include "platform/wide_text.h"
#include "walk/nt_files_win.h"

namespace fs = std::filesystem;

namespace junk {

namespace {

// Not in every SDK's headers.
constexpr auto FS_DEVICE_INFORMATION = static_cast<FS_INFORMATION_CLASS>(4);
constexpr ULONG REMOTE_DEVICE = 0x10; // FILE_REMOTE_DEVICE
struct DeviceInformation {
    ULONG type;
    ULONG characteristics;
};

HANDLE as_handle(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

std::intptr_t open_path(const std::wstring& path, bool reparse_point_itself, bool read_security = false) {
    std::wstring full = path;
    if (full.size() >= 3 && full[1] == L':' && (full[2] == L'\\' || full[2] == L'/'))
        full.insert(0, L"\\\\?\\");
    DWORD flags = FILE_FLAG_BACKUP_SEMANTICS;
    if (reparse_point_itself)
        flags |= FILE_FLAG_OPEN_REPARSE_POINT;
    const DWORD access = FILE_READ_ATTRIBUTES | SYNCHRONIZE | (read_security ? READ_CONTROL : 0);
    const HANDLE handle = ::CreateFileW(full.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, flags, nullptr);
    return handle == INVALID_HANDLE_VALUE ? -1 : reinterpret_cast<std::intptr_t>(handle);
}

// The 128-bit file ID where the file system gives one, else the 64-bit index.
bool identity_of(HANDLE handle, PlaceId& id) {
    FILE_ID_INFO info{};
    if (::GetFileInformationByHandleEx(handle, FileIdInfo, &info, sizeof info)) {
        std::uint64_t halves[2];
        static_assert(sizeof halves == sizeof info.FileId.Identifier);
        std::memcpy(halves, info.FileId.Identifier, sizeof halves);
        id = {info.VolumeSerialNumber, halves[1], halves[0]};
        if (id.known())
            return true;
    }
    BY_HANDLE_FILE_INFORMATION plain{};
    if (!::GetFileInformationByHandle(handle, &plain))
        return false;
    id = {plain.dwVolumeSerialNumber, 0,
          (static_cast<std::uint64_t>(plain.nFileIndexHigh) << 32) | plain.nFileIndexLow};
    return id.known();
}

// "C:\", "\\server\share": nothing above.
bool is_root_text(std::wstring_view path) {
    if (path.size() <= 3 && path.size() >= 2 && path[1] == L':')
        return true;
    if (path.starts_with(L"\\\\")) {
        const std::size_t server_end = path.find(L'\\', 2);
        return server_end == std::wstring_view::npos || path.find(L'\\', server_end + 1) == std::wstring_view::npos;
    }
    return false;
}

bool on_network(HANDLE handle, const std::wstring& final_path) {
    if (final_path.starts_with(L"\\\\"))
        return true; // a share, \\localhost\C$ included
    if (final_path.size() >= 2 && final_path[1] == L':') {
        const std::wstring root = final_path.substr(0, 2) + L"\\";
        if (::GetDriveTypeW(root.c_str()) == DRIVE_REMOTE)
            return true; // a mapped drive
    }
    DeviceInformation device{};
    IO_STATUS_BLOCK io{};
    return ::NtQueryVolumeInformationFile(handle, &io, &device, sizeof device, FS_DEVICE_INFORMATION) >= 0 &&
           (device.characteristics & REMOTE_DEVICE);
}

} // namespace

bool detail::identity_of_handle(void* handle, PlaceId& id) {
    return identity_of(static_cast<HANDLE>(handle), id);
}

bool detail::identity_of_file(const fs::path& path, PlaceId& id) {
    // Its attributes only, shared every way: an update's file may be open, and stays so.
    const HANDLE handle =
        ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    FILE_ATTRIBUTE_TAG_INFO tag{};
    const bool file = ::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag) &&
                      !(tag.FileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
    const bool known = file && identity_of(handle, id);
    ::CloseHandle(handle);
    return known;
}

void OpenPlace::close() {
    if (_handle != CLOSED)
        ::CloseHandle(as_handle(_handle));
    _handle = CLOSED;
}

bool OpenPlace::read_facts(const fs::path& asked, bool asked_is_final) {
    FILE_ATTRIBUTE_TAG_INFO tag{};
    const HANDLE handle = as_handle(_handle);
    // The final path is asked of the system (milliseconds under Wine) except on the way up, where
    // `asked` is already a final path's parent and the chain check below stands for it.
    const std::wstring final_path = asked_is_final ? asked.native() : nt::final_path(handle);
    if (!::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag) ||
        !(tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) || (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
        !identity_of(handle, _id) || final_path.empty()) {
        close();
        return false;
    }
    _final_path = platform::detail::to_utf8(final_path);
    return true;
}

OpenPlace OpenPlace::open_location(const fs::path& path) {
    if (path.empty() || !path.is_absolute())
        return {};
    // A location's descriptor is read when the user's rights are judged; a folder that does not let
    // this program read it opens without, and is then refused for the user's rows.
    const std::wstring native = fs::path(path).make_preferred().native();
    std::intptr_t handle = open_path(native, true, true);
    if (handle == -1)
        handle = open_path(native, true);
    OpenPlace place(handle);
    // Asked of locations only: the protected folders and the way up need neither. Wine gives back
    // the short names a path was opened by; the final path shown and judged has long ones.
    if (place.is_open() && place.read_facts(path)) {
        const std::wstring long_form = nt::long_path(platform::detail::to_wide(place._final_path));
        place._final_path = platform::detail::to_utf8(long_form);
        place._remote = on_network(as_handle(place._handle), long_form);
    }
    return place;
}

OpenPlace OpenPlace::open_resolved(const fs::path& path) {
    if (path.empty() || !path.is_absolute())
        return {};
    OpenPlace place(open_path(fs::path(path).make_preferred().native(), false));
    if (place.is_open())
        place.read_facts(path);
    return place;
}

OpenPlace OpenPlace::parent() const {
    if (!is_open())
        return {};
    const std::wstring here = platform::detail::to_wide(_final_path);
    if (is_root_text(here))
        return {};
    const std::size_t cut = here.find_last_of(L'\\');
    if (cut == std::wstring::npos || cut + 1 >= here.size())
        return {};
    std::wstring above = here.substr(0, cut);
    if (above.size() == 2 && above[1] == L':')
        above.push_back(L'\\');
    OpenPlace up(open_path(above, false));
    if (!up.is_open() || !up.read_facts(above, true))
        return {};
    // The folder above holds this one under its last name, as this very object: the chain is
    // followed by handle, so a rename between the two opens breaks it instead of misleading it.
    const HANDLE child =
        nt::open_child(as_handle(up._handle), std::wstring_view(here).substr(cut + 1), nt::Open::identity);
    PlaceId child_id;
    const bool same = child && identity_of(child, child_id) && child_id == _id;
    if (child)
        ::CloseHandle(child);
    if (!same)
        return {};
    return up;
}

bool OpenPlace::is_root() const {
    if (!is_open())
        return false;
    // The handle's path inside its volume: "\" for the volume's root, whatever letter or name led there.
    wchar_t inside[4] = {};
    const DWORD got =
        ::GetFinalPathNameByHandleW(as_handle(_handle), inside, 4, FILE_NAME_NORMALIZED | VOLUME_NAME_NONE);
    return got == 1 && inside[0] == L'\\';
}

} // namespace junk
