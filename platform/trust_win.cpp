/*
 * Finds out who else could change the program's files or the folders that lead to them, and holds
 * a few process-level helpers for elevation, environment and library search. A security descriptor
 * is first turned into plain facts, which are then judged by one rule for objects and another for
 * folders on the way. An empty optional means that nobody was found; otherwise the answer is a
 * SID, "link", or "?" for what could not be read, so a failed query counts as a finding.
 * judge_program_file applies this to a file, its folder and the folders above. own_folder_verdict
 * runs it once for the running program and keeps the answer.
 */
#include "platform.h"
#include "security_facts.h"
#include "wide_text.h"

#include <cstdlib>
#include <memory>

#include <windows.h>
// The security headers need windows.h first.
#include <aclapi.h>
#include <sddl.h>

namespace platform {

namespace {

using detail::Handle;
using detail::LocalFreer;
using detail::sid_text;

// DOMAIN\name for the log; the SID text when the account has no name here.
std::string account_name(const std::string& sid_utf8) {
    PSID sid = nullptr;
    if (!ConvertStringSidToSidW(detail::to_wide(sid_utf8).c_str(), &sid))
        return sid_utf8;
    // The SID comes from LocalAlloc; this owner frees it on both returns below.
    const std::unique_ptr<void, LocalFreer> owned(sid);
    wchar_t name[256] = {};
    wchar_t domain[256] = {};
    // Both sizes count characters, the NUL included. A longer name makes the lookup fail, and the
    // SID text is returned instead.
    DWORD name_size = 256;
    DWORD domain_size = 256;
    SID_NAME_USE use{};
    if (!LookupAccountSidW(nullptr, sid, name, &name_size, domain, &domain_size, &use))
        return sid_utf8;
    // Some well-known accounts have no domain: "Everyone" must not come out as "\Everyone".
    std::wstring full = domain_size > 0 && domain[0] != L'\0' ? std::wstring(domain) + L"\\" + name : name;
    return detail::to_utf8(full);
}

} // namespace

// `readable` turns true only after the last entry has been read. An earlier return may leave
// half-filled facts, so the caller has to look at the flag before using them.
SecurityFacts detail::security_facts_of(const void* security_descriptor, bool& readable) {
    // The Win32 calls below take a non-const pointer but only read through it.
    const auto descriptor = const_cast<void*>(security_descriptor);
    SecurityFacts facts;
    readable = false;
    if (descriptor == nullptr || !IsValidSecurityDescriptor(descriptor))
        return facts;
    PSID owner = nullptr;
    BOOL owner_defaulted = FALSE;
    if (!GetSecurityDescriptorOwner(descriptor, &owner, &owner_defaulted) || owner == nullptr)
        return facts;
    facts.owner_sid = sid_text(owner);
    BOOL present = FALSE;
    BOOL dacl_defaulted = FALSE;
    PACL dacl = nullptr;
    if (!GetSecurityDescriptorDacl(descriptor, &present, &dacl, &dacl_defaulted))
        return facts;
    // An absent list and a null one both let everybody in, while a present but empty list lets
    // nobody in. The flag keeps these cases apart, since `entries` is empty in each of them.
    facts.has_dacl = present && dacl != nullptr;
    if (facts.has_dacl) {
        ACL_SIZE_INFORMATION size{};
        if (!GetAclInformation(dacl, &size, sizeof(size), AclSizeInformation))
            return facts;
        for (DWORD i = 0; i < size.AceCount; ++i) {
            void* raw = nullptr;
            if (!GetAce(dacl, i, &raw))
                return facts;
            const auto* header = static_cast<const ACE_HEADER*>(raw);
            AccessEntry entry;
            // Such an entry does not apply to this object, only to what inherits from it. It is
            // recorded with a mark instead of being dropped, so the judging rule can tell.
            entry.inherit_only = (header->AceFlags & INHERIT_ONLY_ACE) != 0;
            if (header->AceType == ACCESS_ALLOWED_ACE_TYPE || header->AceType == ACCESS_DENIED_ACE_TYPE) {
                // Both kinds share one layout: header, mask, then the SID.
                const auto* ace = static_cast<const ACCESS_ALLOWED_ACE*>(raw);
                entry.kind =
                    header->AceType == ACCESS_ALLOWED_ACE_TYPE ? AccessEntry::Kind::allow : AccessEntry::Kind::deny;
                entry.mask = ace->Mask;
                // SidStart is just the first four bytes of the SID; the rest runs on behind the
                // structure, so its address is passed and not its value.
                entry.sid = sid_text(const_cast<DWORD*>(&ace->SidStart));
            } else {
                // Callback, object and other entries: the mask sits right after the header in each;
                // judged as granting it to someone unknown.
                entry.kind = AccessEntry::Kind::other;
                entry.mask = static_cast<const ACCESS_ALLOWED_ACE*>(raw)->Mask;
                entry.sid = "?";
            }
            facts.entries.push_back(std::move(entry));
        }
    }
    readable = true;
    return facts;
}

namespace {

// Judges one opened object; a reparse point counts as open whoever may write it.
std::optional<std::string> judge_handle(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info))
        return std::string("?");
    // Comes before the descriptor is read: the handle is open on the link itself, so its access
    // list would say nothing about the target.
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return std::string("link");
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // Needs the READ_CONTROL right that open_for_judging asks for. The separate owner and list
    // pointers are not requested, because the descriptor is parsed as a whole afterwards.
    const DWORD got = GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                      nullptr, nullptr, nullptr, nullptr, &descriptor);
    if (got != ERROR_SUCCESS)
        return std::string("?");
    const std::unique_ptr<void, LocalFreer> owned(descriptor);
    return descriptor_untrusted_writer(descriptor);
}

// Backup semantics are needed to open a folder at all, and the reparse flag opens a link instead
// of following it. Sharing everything lets the open succeed beside programs that read or write the
// file.
Handle open_for_judging(const std::wstring& path) {
    HANDLE handle = CreateFileW(path.c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    // CreateFileW reports failure as INVALID_HANDLE_VALUE, not null; it is mapped to null so that
    // one test of the Handle is enough.
    return Handle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

// The entries of a folder, without "." and "..": names, and whether each is a folder that is no link.
struct Entry {
    std::wstring name;
    // False for files too, so it alone decides whether writable_by_others_in lists the entry's
    // contents.
    bool plain_folder = false;
};
// No value means that the folder could not be listed, which callers must not mistake for an empty
// one.
std::optional<std::vector<Entry>> list(const std::wstring& folder) {
    WIN32_FIND_DATAW data{};
    const std::wstring pattern = folder + L"\\*";
    // The basic level leaves out the short 8.3 names, which nothing here reads.
    HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE)
        return std::nullopt;
    std::vector<Entry> entries;
    do {
        const std::wstring name = data.cFileName;
        // "." would judge the folder again and ".." would lead to its parent.
        if (name == L"." || name == L"..")
            continue;
        // A junction or a link to a folder carries both attributes. Taking it for a plain folder
        // would lead the listing out of the tree.
        const bool folder_bit = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        const bool link = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        entries.push_back({name, folder_bit && !link});
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return entries;
}

// Judges a single file or folder by its own handle; no value means that nobody was found. The
// contents of a folder are the caller's matter.
std::optional<WritableByOthers> judge_path(const std::wstring& path) {
    const Handle handle = open_for_judging(path);
    std::optional<std::string> writer = handle ? judge_handle(handle.get()) : std::optional<std::string>("?");
    if (!writer)
        return std::nullopt;
    // Only SIDs begin with "S-". On an English system "S-1-5-32-545" becomes "BUILTIN\Users",
    // while "link" and "?" pass through as they are.
    const bool sid = writer->rfind("S-", 0) == 0;
    return WritableByOthers{detail::to_utf8(path), sid ? account_name(*writer) : *writer};
}

// A folder on the way to a file: a reparse point there, or a descriptor that lets someone else take
// what is in it out of the way, opens the way.
std::optional<WritableByOthers> judge_way(const std::wstring& folder) {
    const Handle handle = open_for_judging(folder);
    // Starts as unknown, so a failed open or a failed query below still reports the folder. Only
    // the judged descriptor can clear it.
    std::optional<std::string> writer = std::string("?");
    BY_HANDLE_FILE_INFORMATION info{};
    if (handle && GetFileInformationByHandle(handle.get(), &info)) {
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            writer = "link";
        } else if (GetSecurityInfo(handle.get(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                   nullptr, nullptr, nullptr, nullptr, &descriptor) == ERROR_SUCCESS) {
            const std::unique_ptr<void, LocalFreer> owned(descriptor);
            writer = descriptor_untrusted_path_writer(descriptor);
        }
    }
    if (!writer)
        return std::nullopt;
    const bool sid = writer->rfind("S-", 0) == 0;
    return WritableByOthers{detail::to_utf8(folder), sid ? account_name(*writer) : *writer};
}

// The final path of an open object in its drive-letter form, without the "\\?\" the call puts first.
std::wstring final_path_of(HANDLE handle) {
    // The call returns the length without the NUL when the path fits, and the needed size with the
    // NUL when it does not. For a path of 300 characters the first round gives 301; the second has
    // room for 301 and returns 300, which passes the test below.
    std::wstring path(MAX_PATH, L'\0');
    // If the object gets a still longer path between the two rounds, the result is empty and the
    // caller treats the path as unknown.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const DWORD length = GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            // Has to be tested before the shorter prefix, which matches here as well.
            // "\\?\UNC\server\share\a" loses its first eight characters and gets two backslashes
            // back: "\\server\share\a".
            if (path.rfind(L"\\\\?\\UNC\\", 0) == 0)
                return L"\\\\" + path.substr(8);
            if (path.rfind(L"\\\\?\\", 0) == 0)
                return path.substr(4);
            return path;
        }
        path.assign(length, L'\0');
    }
    return {};
}

// Volume serial and file index together name a file, so two paths to one file compare equal. Both
// handles must stay open meanwhile, since an index can be reused after a file is deleted. A failed
// query counts as different.
bool same_file(HANDLE a, HANDLE b) {
    BY_HANDLE_FILE_INFORMATION first{};
    BY_HANDLE_FILE_INFORMATION second{};
    return GetFileInformationByHandle(a, &first) && GetFileInformationByHandle(b, &second) &&
           first.dwVolumeSerialNumber == second.dwVolumeSerialNumber && first.nFileIndexHigh == second.nFileIndexHigh &&
           first.nFileIndexLow == second.nFileIndexLow;
}

// Whether the open file is the image this process was started from: the memory manager compares the
// file behind the image with the file behind a view of `file`, whatever either was called.
bool is_running_image(HANDLE file) {
    using Compare = LONG(NTAPI*)(PVOID, PVOID);
    // ntdll is loaded in every process, so its handle is only looked up and there is nothing to
    // release. A missing function makes the answer false.
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    const auto compare =
        ntdll
            ? reinterpret_cast<Compare>(reinterpret_cast<void (*)()>(GetProcAddress(ntdll, "NtAreMappedFilesTheSame")))
            : nullptr;
    if (compare == nullptr)
        return false;
    // Mapping for reading needs a handle opened with read access. An empty file cannot be mapped
    // and ends here with false.
    const Handle mapping(CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr));
    if (!mapping)
        return false;
    void* view = MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, 0);
    if (view == nullptr)
        return false;
    // GetModuleHandleW(nullptr) is the address at which the program's own image is mapped. The
    // comparison returns an NTSTATUS, where zero means the same file.
    const bool same = compare(GetModuleHandleW(nullptr), view) == 0;
    UnmapViewOfFile(view);
    return same;
}

} // namespace

// Resolves the path to its final form, proves that this form leads to the same file, then judges
// the file's folder with its contents and each folder above. The first finding ends the search and
// is left in `where`. Pass `running_image` only for the program of this very process, as any other
// file fails that comparison.
ProgramFileVerdict judge_program_file(const std::string& path_utf8, bool running_image) {
    ProgramFileVerdict verdict;
    const std::wstring path = detail::to_wide(path_utf8);
    constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const HANDLE raw_started =
        path.empty() ? INVALID_HANDLE_VALUE
                     : CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, SHARE_ALL, nullptr, OPEN_EXISTING, 0, nullptr);
    // This open follows links, so the final path below is that of the file behind them. The handle
    // stays open until the end, which keeps the identity comparison valid.
    const Handle started(raw_started == INVALID_HANDLE_VALUE ? nullptr : raw_started);
    if (!started)
        return verdict;
    const std::wstring final_path = final_path_of(started.get());
    verdict.final_path = detail::to_utf8(final_path);
    const std::size_t slash = final_path.find_last_of(L'\\');
    if (final_path.empty() || slash == std::wstring::npos)
        return verdict;
    // The path the task will name, opened as the system resolves it then, without a link at its end.
    const HANDLE raw_final = CreateFileW(final_path.c_str(), GENERIC_READ | READ_CONTROL, SHARE_ALL, nullptr,
                                         OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    // The handle was opened with GENERIC_READ because is_running_image maps the file through it.
    const Handle at_final(raw_final == INVALID_HANDLE_VALUE ? nullptr : raw_final);
    if (!at_final)
        return verdict;
    // The name could have come to mean another file between the two opens. The handles are
    // compared first; the image check runs only on request.
    if (!same_file(started.get(), at_final.get()) || (running_image && !is_running_image(at_final.get()))) {
        verdict.rule = ProgramFileVerdict::Rule::not_the_same;
        return verdict;
    }
    // The file itself is one of its folder's entries, judged with them.
    verdict.rule = ProgramFileVerdict::Rule::changeable;
    std::wstring folder = final_path.substr(0, slash);
    // "C:" alone means the current folder of that drive, not its root. A program at "C:\a.exe"
    // leaves "C:" here, which becomes "C:\".
    if (folder.size() == 2 && folder[1] == L':')
        folder += L'\\';
    // Covers the folder itself too, so the loop below starts with its parent.
    if (auto open = writable_by_others_in(detail::to_utf8(folder))) {
        verdict.where = std::move(*open);
        return verdict;
    }
    // Up to the volume's root (the drive's, or a share's).
    for (std::size_t up = folder.find_last_of(L'\\'); up != std::wstring::npos && up > 0;
         up = folder.find_last_of(L'\\')) {
        // From "C:\Tools\App" the last backslash is at 8, which leaves "C:\Tools". The next one is
        // at 2 and is also the first, so this is the drive's root: one character more is kept,
        // giving "C:\", and the loop ends after judging it.
        const bool root = folder.find(L'\\') == up && folder.rfind(L"\\\\", 0) != 0;
        folder.resize(root ? up + 1 : up);
        if (auto open = judge_way(folder)) {
            verdict.where = std::move(*open);
            return verdict;
        }
        if (root)
            break;
    }
    // Reached only when neither the folder nor the way to it gave a finding; until here the rule
    // was already set to changeable, so that the returns above carry it.
    verdict.rule = ProgramFileVerdict::Rule::trusted;
    return verdict;
}

// The static is initialised once, even when several threads call at the same time. Later changes
// to the folders do not show in it until the program restarts.
const OwnFolderVerdict& own_folder_verdict() {
    static const OwnFolderVerdict verdict = [] {
        OwnFolderVerdict judged;
        // Calibrated on System32, which only the system can change on every Windows: a system that says
        // otherwise of it keeps no access lists that could vouch for any folder.
        wchar_t system[MAX_PATH] = {};
        // Returns zero on failure and the needed size when the buffer is too small, so both ends
        // of the range are refused.
        const UINT length = GetSystemDirectoryW(system, MAX_PATH);
        if (length == 0 || length >= MAX_PATH) {
            judged.state = OwnFolderVerdict::State::unknowable;
            judged.where = {"System32", "?"};
            return judged;
        }
        if (auto open = judge_path(system)) {
            judged.state = OwnFolderVerdict::State::unknowable;
            judged.where = std::move(*open);
            return judged;
        }
        const std::string program = executable_path();
        const ProgramFileVerdict file = judge_program_file(program, true);
        if (file.rule == ProgramFileVerdict::Rule::trusted)
            return judged;
        judged.state = OwnFolderVerdict::State::changeable;
        // Only the changeable rule fills `where`. In the other cases the file could not be opened
        // or compared, so its path is reported with "?", in the final form if that was found.
        judged.where = file.rule == ProgramFileVerdict::Rule::changeable
                           ? file.where
                           : WritableByOthers{file.final_path.empty() ? program : file.final_path, "?"};
        return judged;
    }();
    return verdict;
}

bool process_elevated() {
    HANDLE raw = nullptr;
    // GetCurrentProcess gives a pseudo handle that needs no closing; the token is a real one and
    // gets an owner. A failure reads as not elevated.
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw))
        return false;
    const Handle token(raw);
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    if (!GetTokenInformation(token.get(), TokenElevation, &elevation, sizeof(elevation), &size))
        return false;
    return elevation.TokenIsElevated != 0;
}

std::vector<std::string> environment_names() {
    std::vector<std::string> names;
    LPWCH block = GetEnvironmentStringsW();
    if (block == nullptr)
        return names;
    // The block is a run of NUL-terminated strings that ends with an empty one.
    for (const wchar_t* entry = block; *entry != L'\0'; entry += wcslen(entry) + 1) {
        // Hidden per-drive entries ("=C:=C:\dir") start with '=': their name runs to the second one.
        const wchar_t* equals = wcschr(entry + 1, L'=');
        // "PATH=C:\bin" gives 4. In "=C:=C:\dir" the search starts at the second character and
        // finds the sign at 3, so the name is "=C:". The loop has ruled out an empty entry, so
        // that start stays within the string.
        const std::size_t length = equals != nullptr ? static_cast<std::size_t>(equals - entry) : wcslen(entry);
        names.push_back(detail::to_utf8(std::wstring_view(entry, length)));
    }
    FreeEnvironmentStringsW(block);
    return names;
}

bool remove_environment_variable(const std::string& name_utf8) {
    const std::wstring name = detail::to_wide(name_utf8);
    // An equals sign separates name and value, so a name that holds one is refused. This includes
    // the per-drive names that environment_names returns.
    if (name.empty() || name.find(L'=') != std::wstring::npos)
        return false;
    // An empty value removes the variable from the C runtime's copies (wide and narrow, which Qt's
    // qgetenv reads) and from the process's own block.
    _wputenv_s(name.c_str(), L"");
    // Called as well as the runtime's function, because the process block and the runtime's copies
    // are separate stores.
    SetEnvironmentVariableW(name.c_str(), nullptr);
    // The query returns zero for other failures too, so the last error has to tell. It is cleared
    // first, so that an old code cannot be taken for the answer.
    SetLastError(ERROR_SUCCESS);
    const bool gone =
        GetEnvironmentVariableW(name.c_str(), nullptr, 0) == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND;
    // True only when the variable is gone from the process block and from both runtime copies.
    return gone && _wgetenv(name.c_str()) == nullptr && std::getenv(name_utf8.c_str()) == nullptr;
}

bool restrict_library_search(bool program_folder_too) {
    // The empty folder also takes the working folder out of the search of older loaders.
    const bool no_current = SetDllDirectoryW(L"") != FALSE;
    // Neither the working folder nor PATH is in this set. The program's own folder joins only on
    // request, so libraries beside the program are otherwise not found by a bare name.
    const DWORD where =
        LOAD_LIBRARY_SEARCH_SYSTEM32 | (program_folder_too ? LOAD_LIBRARY_SEARCH_APPLICATION_DIR : DWORD{0});
    // SetDllDirectoryW has already run, so both settings are attempted even if one fails; true
    // needs both.
    return SetDefaultDllDirectories(where) != FALSE && no_current;
}

std::optional<std::string> descriptor_untrusted_writer(const void* security_descriptor) {
    bool readable = false;
    const SecurityFacts facts = detail::security_facts_of(security_descriptor, readable);
    // Half-read facts must not reach the rule, which could find nobody in them merely because
    // entries are absent.
    if (!readable)
        return std::string("?");
    return untrusted_writer(facts);
}

// Same steps as descriptor_untrusted_writer, but with the rule for folders that are only passed
// through.
std::optional<std::string> descriptor_untrusted_path_writer(const void* security_descriptor) {
    bool readable = false;
    const SecurityFacts facts = detail::security_facts_of(security_descriptor, readable);
    if (!readable)
        return std::string("?");
    return untrusted_path_writer(facts);
}

// Judges the folder, its entries, and the entries of each plain folder directly in it, and returns
// the first finding. No value therefore means that all of these were opened and judged.
std::optional<WritableByOthers> writable_by_others_in(const std::string& folder_utf8) {
    const std::wstring folder = detail::to_wide(folder_utf8);
    // The conversion is also empty when it fails, so this path is reported as unknown.
    if (folder.empty())
        return WritableByOthers{folder_utf8, "?"};
    if (auto open = judge_path(folder))
        return open;
    const auto entries = list(folder);
    if (!entries)
        return WritableByOthers{folder_utf8, "?"};
    for (const Entry& entry : *entries) {
        const std::wstring path = folder + L"\\" + entry.name;
        if (auto open = judge_path(path))
            return open;
        // Files have no contents to list, and a link has already been reported above.
        if (!entry.plain_folder)
            continue;
        const auto inner = list(path);
        if (!inner)
            return WritableByOthers{detail::to_utf8(path), "?"};
        for (const Entry& child : *inner) {
            if (auto open = judge_path(path + L"\\" + child.name))
                return open;
        }
    }
    return std::nullopt;
}

// Accepts both values that Win32 uses for "no handle", so an owner may pass either.
void detail::close_handle(void* handle) {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE)
        CloseHandle(handle);
}

void detail::local_free(void* memory) {
    LocalFree(memory);
}

// Empty for a null or invalid SID. The system allocates the text, which is freed after the
// conversion to UTF-8.
std::string detail::sid_text(void* sid) {
    LPWSTR text = nullptr;
    if (sid == nullptr || !ConvertSidToStringSidW(sid, &text))
        return {};
    const std::unique_ptr<void, LocalFreer> owned(text);
    return to_utf8(text);
}

} // namespace platform
