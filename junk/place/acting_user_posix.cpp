#include "acting_user.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <pthread.h>
#include <pwd.h>
#include <unistd.h>

namespace junk {

namespace {

// The home the password database records for `uid`; false when it has no entry.
bool password_database_home(uid_t uid, std::string& home) {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::string buffer(size > 0 ? static_cast<std::size_t>(size) : 16384, '\0');
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return false;
    home = found->pw_dir ? found->pw_dir : "";
    return true;
}

// A uid written as sudo and pkexec write it: decimal digits only, nothing before or after.
bool read_uid(const char* text, std::uint32_t& uid) {
    if (!text || !*text)
        return false;
    const char* end = text + std::strlen(text);
    const auto [at, error] = std::from_chars(text, end, uid);
    return error == std::errc() && at == end;
}

} // namespace

ActingUser detail::acting_user_of(std::uint32_t real, std::uint32_t effective, const char* sudo_uid,
                                  const char* pkexec_uid) {
    // The asking user's variable is honoured only in a process that is root through and through (sudo
    // and pkexec make the real user root too): then whoever could set it could run anything as root
    // already, and it can only narrow the rows to what one user owns, never widen them past root's.
    // A set-user-ID program (real user not root) keeps its caller's environment, so there the variable
    // is the caller's own word and counts for nothing. sudo writes SUDO_UID after pkexec's is gone (pkexec
    // clears the environment), so it is read first.
    if (real == 0 && effective == 0) {
        for (const char* variable : {sudo_uid, pkexec_uid}) {
            std::uint32_t asking = 0;
            std::string home;
            if (read_uid(variable, asking) && password_database_home(asking, home))
                return ActingUser{asking, home};
        }
    }
    ActingUser user{effective, {}};
    password_database_home(effective, user.home);
    return user;
}

namespace {

// The answer kept for this process while the two variables stay the same: asked by every walk, it costs
// no system call after the first. A forked child (a test's, which may change its user, its variables or
// its password database) asks again.
struct Kept {
    std::mutex mutex;
    bool known = false;
    std::string sudo, pkexec;
    ActingUser user;
};

Kept& kept() {
    static Kept* k = [] {
        Kept* made = new Kept; // never destroyed: a walk may still ask at exit
        ::pthread_atfork([] { kept().mutex.lock(); }, [] { kept().mutex.unlock(); },
                         [] {
                             kept().known = false;
                             kept().mutex.unlock();
                         });
        return made;
    }();
    return *k;
}

} // namespace

ActingUser acting_user() {
    Kept& k = kept();
    const char* sudo = std::getenv("SUDO_UID");
    const char* pkexec = std::getenv("PKEXEC_UID");
    const std::lock_guard lock(k.mutex);
    if (k.known && k.sudo == (sudo ? sudo : "") && k.pkexec == (pkexec ? pkexec : ""))
        return k.user;
    k.user = detail::acting_user_of(::getuid(), ::geteuid(), sudo, pkexec);
    k.known = true;
    k.sudo = sudo ? sudo : "";
    k.pkexec = pkexec ? pkexec : "";
    return k.user;
}

} // namespace junk
