// What vouches for a folder on Windows beyond the table. The system's rows come from the system's own
// Windows folder and need nothing more. A user's row is the user's only when Windows' own places at the
// top of a volume (System Volume Information, $Recycle.Bin, Config.msi, Recovery: the folders right below
// a volume's root that carry the system attribute) are not on its way up, and, with rights, when the
// user's own unelevated programs could empty it themselves.

#include "place_rules.h"

#include <windows.h>

#include "place.h"
#include "platform/platform.h"

namespace junk {

namespace {

bool system_attribute(const OpenPlace& place) {
    FILE_BASIC_INFO info{};
    // Unreadable counts as marked: the folder is then refused.
    if (!::GetFileInformationByHandleEx(reinterpret_cast<HANDLE>(place.native_handle()), FileBasicInfo, &info,
                                        sizeof info))
        return true;
    return (info.FileAttributes & FILE_ATTRIBUTE_SYSTEM) != 0;
}

} // namespace

Verdict system_vouches(const OpenPlace& place, RowOwner owner, const OpenPlace& below_root,
                       const platform::TokenAccounts* user) {
    if (owner == RowOwner::system)
        return {};
    // The table's judgement has walked the way up to the volume's root: Windows' own folder there, if
    // any, is the one it met right below the root (the place itself when it lies there).
    const OpenPlace& top = below_root.is_open() ? below_root : place;
    if (system_attribute(top))
        return {PlaceState::refused, rule::SYSTEM_ATTRIBUTE, top.final_path()};
    // Without rights the user's rights are this program's own: nothing more to judge. With them, a
    // limited token that cannot be read vouches for nothing.
    if (!platform::process_elevated())
        return {};
    const std::optional<platform::TokenAccounts> limited =
        user != nullptr ? std::optional<platform::TokenAccounts>(*user) : platform::limited_token_groups();
    if (limited && platform::handle_may_be_emptied_by(reinterpret_cast<void*>(place.native_handle()), *limited))
        return {};
    return {PlaceState::refused, rule::USER_CANNOT_EMPTY, place.final_path()};
}

} // namespace junk
