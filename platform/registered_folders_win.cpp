// The folders the system registers for the user (the known folders), where they lie now and where the
// system's own records put them, and the profile as the profile list records it.

#include "platform.h"

#include <cstring>
#include <map>
#include <memory>

#include <windows.h>
// The folder identifiers and the manager's class are defined here rather than taken from a library.
#include <initguid.h>
#include <knownfolders.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "security_facts.h"
#include "wide_text.h"

namespace platform {

namespace {

using detail::HandleCloser;

struct Definition {
    std::wstring name, relative;
    GUID parent{};
    KF_CATEGORY category = KF_CATEGORY_VIRTUAL;
};

struct GuidOrder {
    bool operator()(const GUID& a, const GUID& b) const { return std::memcmp(&a, &b, sizeof(GUID)) < 0; }
};
using Definitions = std::map<GUID, Definition, GuidOrder>;

// A folder's default place: its parent's, joined with its relative path, down to the profile.
std::wstring usual_place(const GUID& id, const Definitions& all, const std::wstring& profile, int depth = 0) {
    if (IsEqualGUID(id, FOLDERID_Profile))
        return profile;
    const auto it = all.find(id);
    if (depth > 16 || it == all.end() || it->second.category != KF_CATEGORY_PERUSER ||
        IsEqualGUID(it->second.parent, GUID{}) || it->second.relative.empty())
        return {};
    const std::wstring parent = usual_place(it->second.parent, all, profile, depth + 1);
    return parent.empty() ? std::wstring() : parent + L"\\" + it->second.relative;
}

Definitions definitions(IKnownFolderManager* manager) {
    Definitions all;
    KNOWNFOLDERID* ids = nullptr;
    UINT count = 0;
    if (FAILED(manager->GetFolderIds(&ids, &count)) || ids == nullptr)
        return all;
    for (UINT i = 0; i < count; ++i) {
        IKnownFolder* folder = nullptr;
        if (FAILED(manager->GetFolder(ids[i], &folder)) || folder == nullptr)
            continue;
        KNOWNFOLDER_DEFINITION raw{};
        if (SUCCEEDED(folder->GetFolderDefinition(&raw))) {
            Definition d;
            d.name = raw.pszName ? raw.pszName : L"";
            d.relative = raw.pszRelativePath ? raw.pszRelativePath : L"";
            d.parent = raw.fidParent;
            d.category = raw.category;
            all.emplace(ids[i], std::move(d));
            FreeKnownFolderDefinitionFields(&raw);
        }
        folder->Release();
    }
    CoTaskMemFree(ids);
    return all;
}

} // namespace

std::optional<std::string> user_profile_directory() {
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw))
        return std::nullopt;
    const std::unique_ptr<void, HandleCloser> token(raw);
    // userenv.dll is no KnownDLL: it is loaded from System32 alone, never from beside the program.
    using GetDirectory = BOOL(WINAPI*)(HANDLE, LPWSTR, LPDWORD);
    const auto get_directory =
        reinterpret_cast<GetDirectory>(detail::system_procedure(L"userenv.dll", "GetUserProfileDirectoryW"));
    if (get_directory == nullptr)
        return std::nullopt;
    DWORD size = 0;
    get_directory(token.get(), nullptr, &size);
    if (size == 0)
        return std::nullopt;
    std::wstring path(size, L'\0');
    if (!get_directory(token.get(), path.data(), &size))
        return std::nullopt;
    path.resize(wcsnlen(path.c_str(), path.size()));
    if (path.empty())
        return std::nullopt;
    return detail::to_utf8(path);
}

std::vector<RegisteredFolder> registered_folders() {
    std::vector<RegisteredFolder> out;
    // Balanced here; a thread already in another apartment kind still gets its answer.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IKnownFolderManager* manager = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_KnownFolderManager, nullptr, CLSCTX_INPROC_SERVER, IID_IKnownFolderManager,
                                   reinterpret_cast<void**>(&manager))) &&
        manager != nullptr) {
        const Definitions all = definitions(manager);
        manager->Release();
        const std::wstring profile = detail::to_wide(user_profile_directory().value_or(std::string()));
        for (const auto& [id, definition] : all) {
            RegisteredFolder folder;
            folder.name = detail::to_utf8(definition.name);
            if (!profile.empty())
                folder.usual = detail::to_utf8(usual_place(id, all, profile));
            // KF_FLAG_DONT_VERIFY: wanted even when not there, to protect it.
            PWSTR path = nullptr;
            if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path)) && path)
                folder.place = detail::to_utf8(path);
            CoTaskMemFree(path);
            if (!folder.place.empty() || !folder.usual.empty())
                out.push_back(std::move(folder));
        }
    }
    if (SUCCEEDED(com))
        CoUninitialize();
    return out;
}

} // namespace platform
