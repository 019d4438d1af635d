// What vouches for a folder on Linux beyond the table (whose only openings in the system tree are the
// acting user's home and the shared temporary folders): the folder is its user's own, read from the
// descriptor opened, and is not one of the temporary folders every user shares.

#include <sys/stat.h>

#include "acting_user.h"
#include "place.h"
#include "place_rules.h"

namespace junk {

namespace {

// /tmp and /var/tmp themselves hold every user's and every service's files, sockets and private
// folders: no row's folder, root's least of all, only folders inside them.
bool shared_temporary_folder(const PlaceId& id) {
    for (const char* shared : {"/tmp", "/var/tmp"}) {
        struct stat st {};
        if (::stat(shared, &st) == 0 &&
            PlaceId{static_cast<std::uint64_t>(st.st_dev), 0, static_cast<std::uint64_t>(st.st_ino)} == id)
            return true;
    }
    return false;
}

} // namespace

Verdict system_vouches(const OpenPlace& place, RowOwner owner, const OpenPlace&, const platform::TokenAccounts*) {
    if (shared_temporary_folder(place.id()))
        return {PlaceState::refused, rule::SHARED_TEMP, place.final_path()};
    // A user row's folder is its user's (root's own rows: root's, being root granting nothing more); a
    // system row's, root's.
    const std::uint32_t user = owner == RowOwner::system ? 0U : acting_user().uid;
    struct stat st {};
    if (::fstat(static_cast<int>(place.native_handle()), &st) != 0 || st.st_uid != user)
        return {PlaceState::refused, rule::OTHER_OWNER, place.final_path()};
    return {};
}

} // namespace junk
