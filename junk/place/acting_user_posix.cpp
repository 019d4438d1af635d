#include "acting_user.h"

#include <pwd.h>
#include <unistd.h>

namespace junk {

namespace {

std::string password_database_home(uid_t uid) {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::string buffer(size > 0 ? static_cast<std::size_t>(size) : 16384, '\0');
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir)
        return {};
    return found->pw_dir;
}

} // namespace

ActingUser acting_user() {
    const uid_t uid = ::geteuid();
    return ActingUser{static_cast<std::uint32_t>(uid), password_database_home(uid)};
}

} // namespace junk
