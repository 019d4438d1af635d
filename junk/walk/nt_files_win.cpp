#include "nt_files_win.h"

#include <atomic>
#include <cstring>
#include <cwchar>

#include <windows.h>
#include <winternl.h>

// In ntdll, not in MinGW's headers.
extern "C" NTSTATUS NTAPI NtQueryDirectoryFile(HANDLE, HANDLE, PVOID, PVOID, PIO_STATUS_BLOCK, PVOID, ULONG,
                                               FILE_INFORMATION_CLASS, BOOLEAN, PUNICODE_STRING, BOOLEAN);

namespace junk::nt {

namespace {

// Not in every SDK's headers (MinGW 12 lacks the Ex disposition).
constexpr ULONG OPEN_EXISTING_OBJECT = 1; // FILE_OPEN
constexpr ULONG OPTION_DIRECTORY = 0x00000001;
constexpr ULONG OPTION_SYNCHRONOUS = 0x00000020;
constexpr ULONG OPTION_COMPLETE_IF_OPLOCKED = 0x00000100;
constexpr ULONG OPTION_BACKUP_INTENT = 0x00004000;
constexpr ULONG OPTION_OPEN_REPARSE_POINT = 0x00200000;
constexpr auto DISPOSITION_INFO_EX = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);
constexpr DWORD DISPOSITION_DELETE = 0x1;
constexpr DWORD DISPOSITION_POSIX_SEMANTICS = 0x2;
struct DispositionInfoEx {
    DWORD flags;
};

constexpr auto FILE_INTERNAL_INFORMATION_CLASS = static_cast<FILE_INFORMATION_CLASS>(6);
// The smallest listing class with file indexes: no short names, no extended attributes read.
constexpr auto ID_FULL_DIRECTORY_INFORMATION = static_cast<FILE_INFORMATION_CLASS>(38);

struct IdFullDirectoryInformation {
    ULONG NextEntryOffset;
    ULONG FileIndex;
    LARGE_INTEGER CreationTime;
    LARGE_INTEGER LastAccessTime;
    LARGE_INTEGER LastWriteTime;
    LARGE_INTEGER ChangeTime;
    LARGE_INTEGER EndOfFile;
    LARGE_INTEGER AllocationSize;
    ULONG FileAttributes;
    ULONG FileNameLength;
    ULONG EaSize;
    LARGE_INTEGER FileId;
    WCHAR FileName[1];
};

constexpr std::size_t LISTING_BUFFER = 64 * 1024;

constexpr auto STAT_INFORMATION_CLASS = static_cast<FILE_INFORMATION_CLASS>(68);
constexpr auto INVALID_INFO_CLASS = static_cast<NTSTATUS>(0xC0000003);
struct StatInformation {
    LARGE_INTEGER FileId;
    LARGE_INTEGER CreationTime;
    LARGE_INTEGER LastAccessTime;
    LARGE_INTEGER LastWriteTime;
    LARGE_INTEGER ChangeTime;
    LARGE_INTEGER AllocationSize;
    LARGE_INTEGER EndOfFile;
    ULONG FileAttributes;
    ULONG ReparseTag;
    ULONG NumberOfLinks;
    ACCESS_MASK EffectiveAccess;
};

// Set once the system has said it does not know the stat class (older Windows, Wine 8).
std::atomic<bool> stat_class_unknown{false};

// Set once a file system (or Wine, which answers 87) has refused the Ex disposition.
std::atomic<bool> disposition_ex_refused{false};

Refused refusal_of_status(NTSTATUS status) {
    switch (static_cast<std::uint32_t>(status)) {
    case 0xC0000043: // STATUS_SHARING_VIOLATION
    case 0xC0000056: // STATUS_DELETE_PENDING
        return Refused::in_use;
    case 0xC0000121: // STATUS_CANNOT_DELETE
        return Refused::read_only;
    case 0xC0000022: // STATUS_ACCESS_DENIED
        return Refused::no_right;
    default:
        return Refused::other;
    }
}

Refused refusal_of_error(DWORD error) {
    switch (error) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
        return Refused::in_use;
    case ERROR_ACCESS_DENIED:
        return Refused::no_right;
    default:
        return Refused::other;
    }
}

std::wstring_view without_prefix(std::wstring_view path) {
    if (path.starts_with(L"\\\\?\\") || path.starts_with(L"\\??\\"))
        path.remove_prefix(4);
    while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/'))
        path.remove_suffix(1);
    return path;
}

} // namespace

Handle open_location(const std::wstring& path) {
    // The long-path prefix lets a location deeper than MAX_PATH open too.
    std::wstring full = path;
    if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\')
        full.insert(0, L"\\\\?\\");
    const HANDLE handle =
        ::CreateFileW(full.c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

Handle open_child(Handle parent, std::wstring_view name, Open how, Refused* why) {
    if (why)
        *why = Refused::other;
    if (!parent || name.empty() || name.size() > 32767 / sizeof(wchar_t))
        return nullptr;
    UNICODE_STRING text;
    text.Buffer = const_cast<wchar_t*>(name.data());
    text.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    text.MaximumLength = text.Length;
    OBJECT_ATTRIBUTES object{};
    object.Length = sizeof object;
    object.RootDirectory = parent;
    object.ObjectName = &text;
    ACCESS_MASK access = FILE_READ_ATTRIBUTES | SYNCHRONIZE;
    // Folders are not shared for deletion while the walk holds them, so nobody renames one away
    // under it; files and links to be removed are shared fully, as a deleter should.
    ULONG share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    // An oplock another program holds is not waited for: the open completes and the walk goes on.
    ULONG options = OPTION_SYNCHRONOUS | OPTION_BACKUP_INTENT | OPTION_OPEN_REPARSE_POINT | OPTION_COMPLETE_IF_OPLOCKED;
    switch (how) {
    case Open::folder:
        access |= FILE_LIST_DIRECTORY | FILE_TRAVERSE;
        options |= OPTION_DIRECTORY;
        break;
    case Open::folder_for_removal:
        access |= FILE_LIST_DIRECTORY | FILE_TRAVERSE | DELETE;
        options |= OPTION_DIRECTORY;
        break;
    case Open::entry_for_removal:
        access |= DELETE;
        share |= FILE_SHARE_DELETE;
        break;
    case Open::identity:
        share |= FILE_SHARE_DELETE;
        break;
    }
    HANDLE handle = nullptr;
    IO_STATUS_BLOCK io{};
    const NTSTATUS status =
        ::NtCreateFile(&handle, access, &object, &io, nullptr, 0, share, OPEN_EXISTING_OBJECT, options, nullptr, 0);
    if (status >= 0)
        return handle;
    if (why)
        *why = refusal_of_status(status);
    return nullptr;
}

void close(Handle handle) {
    if (handle)
        ::CloseHandle(handle);
}

bool facts(Handle handle, Facts& out, unsigned what) {
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (!::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag))
        return false;
    out.attributes = tag.FileAttributes;
    out.reparse_tag = (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? tag.ReparseTag : 0;
    if (!file_index(handle, out.index))
        return false;
    if (what & SIZES) {
        FILE_STANDARD_INFO standard{};
        if (!::GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard))
            return false;
        out.links = standard.NumberOfLinks;
        out.end_of_file = standard.EndOfFile.QuadPart;
        out.allocation = standard.AllocationSize.QuadPart;
    }
    if (what & TIMES) {
        FILE_BASIC_INFO basic{};
        if (!::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic))
            return false;
        out.created = basic.CreationTime.QuadPart;
        out.written = basic.LastWriteTime.QuadPart;
    }
    return !(what & VOLUME) || volume_serial(handle, out.volume);
}

bool file_index(Handle handle, std::uint64_t& out) {
    IO_STATUS_BLOCK io{};
    LARGE_INTEGER index{};
    if (::NtQueryInformationFile(handle, &io, &index, sizeof index, FILE_INTERNAL_INFORMATION_CLASS) < 0)
        return false;
    out = static_cast<std::uint64_t>(index.QuadPart);
    return true;
}

bool index_and_reparse(Handle handle, std::uint64_t& index, bool& reparse) {
    reparse = false;
    if (!stat_class_unknown.load(std::memory_order_relaxed)) {
        IO_STATUS_BLOCK io{};
        StatInformation stat{};
        const NTSTATUS status = ::NtQueryInformationFile(handle, &io, &stat, sizeof stat, STAT_INFORMATION_CLASS);
        if (status >= 0) {
            index = static_cast<std::uint64_t>(stat.FileId.QuadPart);
            reparse = stat.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT;
            return true;
        }
        if (status == INVALID_INFO_CLASS)
            stat_class_unknown.store(true, std::memory_order_relaxed);
    }
    return file_index(handle, index);
}

bool volume_serial(Handle handle, std::uint32_t& out) {
    // Asked only for folders: under Wine it costs milliseconds, the rest microseconds.
    DWORD serial = 0;
    if (::GetVolumeInformationByHandleW(handle, nullptr, 0, &serial, nullptr, nullptr, nullptr, 0)) {
        out = serial;
        return true;
    }
    // Wine has no volume behind a drive letter that is a plain host folder and answers only the file
    // ID's serial there, the one a place's identity holds; a host mount inside a location answers
    // neither, or another serial, and so still counts as another volume.
    FILE_ID_INFO id{};
    if (!::GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id))
        return false;
    out = static_cast<std::uint32_t>(id.VolumeSerialNumber);
    return true;
}

bool numbers_files_by_record(Handle handle) {
    wchar_t name[MAX_PATH + 1] = {};
    return ::GetVolumeInformationByHandleW(handle, nullptr, 0, nullptr, nullptr, nullptr, name, MAX_PATH + 1) &&
           std::wcscmp(name, L"NTFS") == 0;
}

std::wstring final_path(Handle handle) {
    std::wstring text(512, L'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        const DWORD got = ::GetFinalPathNameByHandleW(handle, text.data(), static_cast<DWORD>(text.size()),
                                                      FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (got == 0)
            return {};
        if (got < text.size()) {
            text.resize(got);
            if (text.starts_with(L"\\\\?\\UNC\\"))
                return L"\\\\" + text.substr(8);
            return std::wstring(without_prefix(text));
        }
        text.assign(got, L'\0');
    }
    return {};
}

std::wstring long_path(const std::wstring& path) {
    const DWORD needed = ::GetLongPathNameW(path.c_str(), nullptr, 0);
    if (needed == 0)
        return path;
    std::wstring text(needed, L'\0');
    const DWORD got = ::GetLongPathNameW(path.c_str(), text.data(), needed);
    if (got == 0 || got >= needed)
        return path;
    text.resize(got);
    return text;
}

bool same_path_text(std::wstring_view a, std::wstring_view b) {
    const auto plain = [](std::wstring_view path) -> std::wstring_view {
        // "\\?\UNC\server\share" and "\\server\share" name the same share: compare from "server".
        if (path.starts_with(L"\\\\?\\UNC\\"))
            path.remove_prefix(8);
        else if (path.starts_with(L"\\\\") && !path.starts_with(L"\\\\?\\"))
            path.remove_prefix(2);
        return without_prefix(path);
    };
    a = plain(a);
    b = plain(b);
    if (a.size() != b.size() || a.size() > 0x7FFFFFFF)
        return false;
    return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

bool remove(Handle handle, bool* at_once, Refused* why) {
    if (at_once)
        *at_once = false;
    if (why)
        *why = Refused::other;
    if (!disposition_ex_refused.load(std::memory_order_relaxed)) {
        // POSIX semantics: the name goes at once, even while another program holds the file open.
        DispositionInfoEx ex{DISPOSITION_DELETE | DISPOSITION_POSIX_SEMANTICS};
        if (::SetFileInformationByHandle(handle, DISPOSITION_INFO_EX, &ex, sizeof ex)) {
            if (at_once)
                *at_once = true;
            return true;
        }
        const DWORD error = ::GetLastError();
        if (error != ERROR_INVALID_PARAMETER && error != ERROR_NOT_SUPPORTED && error != ERROR_INVALID_FUNCTION) {
            if (why)
                *why = refusal_of_error(error);
            return false;
        }
        if (error == ERROR_INVALID_PARAMETER)
            disposition_ex_refused.store(true, std::memory_order_relaxed);
    }
    FILE_DISPOSITION_INFO plain{TRUE};
    if (::SetFileInformationByHandle(handle, FileDispositionInfo, &plain, sizeof plain))
        return true;
    if (why)
        *why = refusal_of_error(::GetLastError());
    return false;
}

Listing::Listing() : _buffer(static_cast<unsigned char*>(::operator new (LISTING_BUFFER, std::align_val_t{8}))) {}

Listing::~Listing() {
    ::operator delete (_buffer, std::align_val_t{8});
}

bool Listing::start(Handle folder) {
    _folder = folder;
    _restart = true;
    _spent = false;
    return fill();
}

bool Listing::fill() {
    IO_STATUS_BLOCK io{};
    _offset = 0;
    _filled = _folder &&
              ::NtQueryDirectoryFile(_folder, nullptr, nullptr, nullptr, &io, _buffer, LISTING_BUFFER,
                                     ID_FULL_DIRECTORY_INFORMATION, FALSE, nullptr, _restart) >= 0 &&
              io.Information > 0;
    _restart = false;
    return _filled;
}

bool Listing::next(Entry& entry) {
    for (;;) {
        // The buffer is read on only now, once the caller is done with the entry it points into.
        if (_spent && !fill())
            return false;
        _spent = false;
        if (!_filled)
            return false;
        const auto* info = reinterpret_cast<const IdFullDirectoryInformation*>(_buffer + _offset);
        if (info->NextEntryOffset == 0)
            _spent = true;
        else
            _offset += info->NextEntryOffset;
        entry.name = std::wstring_view(info->FileName, info->FileNameLength / sizeof(wchar_t));
        entry.attributes = info->FileAttributes;
        entry.index = static_cast<std::uint64_t>(info->FileId.QuadPart);
        entry.end_of_file = info->EndOfFile.QuadPart;
        entry.allocation = info->AllocationSize.QuadPart;
        entry.created = info->CreationTime.QuadPart;
        entry.written = info->LastWriteTime.QuadPart;
        if (entry.name != L"." && entry.name != L"..")
            return true;
    }
}

} // namespace junk::nt
