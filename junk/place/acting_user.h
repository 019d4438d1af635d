#pragma once

// Whose the user rows are on Linux: the user a user row empties for, by the password database. A
// user row enters and removes only what this user owns; being root grants nothing more.

#ifndef _WIN32

#include <cstdint>
#include <string>

namespace junk {

struct ActingUser {
    std::uint32_t uid = 0;
    std::string home; // from the password database; empty when it has no entry
};

/// The user the program acts for: the effective user; run by root through `sudo` or `pkexec` (real and
/// effective user root, `SUDO_UID` or `PKEXEC_UID` naming a user the password database knows), the user
/// who asked. The environment's other variables stay as the program gets them.
ActingUser acting_user();

/// The home of `user` where it really lies: the password database's text with the links on the way
/// followed, when root owns each of them and root or the user each folder; that text as it is otherwise.
std::string home_as_it_lies(const ActingUser& user);

namespace detail {
/// The same from its inputs: the real and effective users and the two variables (null when unset).
ActingUser acting_user_of(std::uint32_t real, std::uint32_t effective, const char* sudo_uid, const char* pkexec_uid);
} // namespace detail

} // namespace junk

#endif
