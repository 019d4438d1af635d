#pragma once

// The folders a Linux desktop registers for the user (the XDG user folders), the counterpart of the
// folders Windows registers: the places at their defaults in the home and where `user-dirs.dirs` puts them.

#include <string>
#include <string_view>
#include <vector>

namespace junk {

/// The user folders of the home `home`: Desktop, Documents, Downloads, Music, Pictures, Public, Templates
/// and Videos at their defaults, and each `XDG_*_DIR` that `user_dirs` (the text of a `user-dirs.dirs`)
/// names, "$HOME" read as `home`. A line that names no absolute folder adds nothing. Only ever more
/// protection: the file is the user's, and what it names is refused, never opened.
std::vector<std::string> user_folders(const std::string& home, std::string_view user_dirs);

/// The folders in the home that hold the user's keys and settings, never junk: ~/.ssh, ~/.gnupg, ~/.pki,
/// ~/.config and ~/.local (~/.cache stays a place a row may use).
std::vector<std::string> private_home_folders(const std::string& home);

} // namespace junk
