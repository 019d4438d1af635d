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

/// The user the program acts for (today the effective user).
ActingUser acting_user();

} // namespace junk

#endif
