#include "platform.h"

#include <windows.h>
// The folder identifiers are defined here rather than taken from a library.
#include <initguid.h>
#include <knownfolders.h>
#include <shlobj.h>

#include "wide_text.h"

namespace platform {

std::optional<std::string> known_folder(KnownFolder folder) {
    const KNOWNFOLDERID* id = nullptr;
    switch (folder) {
    case KnownFolder::profile:
        id = &FOLDERID_Profile;
        break;
    case KnownFolder::users:
        id = &FOLDERID_UserProfiles;
        break;
    case KnownFolder::desktop:
        id = &FOLDERID_Desktop;
        break;
    case KnownFolder::documents:
        id = &FOLDERID_Documents;
        break;
    case KnownFolder::downloads:
        id = &FOLDERID_Downloads;
        break;
    case KnownFolder::program_data:
        id = &FOLDERID_ProgramData;
        break;
    case KnownFolder::program_files:
        id = &FOLDERID_ProgramFiles;
        break;
    case KnownFolder::program_files_x86:
        id = &FOLDERID_ProgramFilesX86;
        break;
    case KnownFolder::local_app_data:
        id = &FOLDERID_LocalAppData;
        break;
    case KnownFolder::roaming_app_data:
        id = &FOLDERID_RoamingAppData;
        break;
    }
    if (!id)
        return std::nullopt;
    // KF_FLAG_DONT_VERIFY: the path is wanted even when the folder is not there, to protect it.
    PWSTR path = nullptr;
    const HRESULT result = SHGetKnownFolderPath(*id, KF_FLAG_DONT_VERIFY, nullptr, &path);
    std::optional<std::string> answer;
    if (SUCCEEDED(result) && path && path[0] != L'\0')
        answer = detail::to_utf8(path);
    CoTaskMemFree(path); // owed even when the call failed
    return answer;
}

} // namespace platform
