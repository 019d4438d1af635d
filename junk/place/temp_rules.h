#pragma once

// What the system's own rules keep in the shared temporary folders (/tmp, /var/tmp) on Linux: the paths
// the `x` and `X` lines of tmpfiles.d exclude from every clean-up (a service's private /tmp), and the
// socket folders of X11 and ICE. A row whose folder is, or lies in, one of those folders leaves them.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "locations.h"
#include "operations.h"

namespace junk {

/// A path the temporary-file rules leave alone: an `x` line (the path and everything below it) or an
/// `X` line (the path itself; what lies in it is cleaned as anything else).
struct TmpfilesExclusion {
    std::string pattern; // an absolute path, a shell glob
    bool with_contents = true;
    bool operator==(const TmpfilesExclusion&) const = default;
};

/// What a tmpfiles.d path's specifiers stand for here; any other specifier matches anything ("*").
struct TmpfilesSpecifiers {
    std::string boot_id;    // %b: /proc/sys/kernel/random/boot_id without its dashes
    std::string machine_id; // %m: /etc/machine-id
};

/// The `x` and `X` lines of one tmpfiles.d file, their paths unquoted and their specifiers filled in.
/// Lines of other types, comments, and paths that are not absolute give nothing.
std::vector<TmpfilesExclusion> tmpfiles_exclusions(std::string_view text, const TmpfilesSpecifiers& specifiers);

/// The tmpfiles.d files in force, in the order they are read: `folders` in priority order (the first
/// holds the administrator's, /etc/tmpfiles.d), each with the names of the files it holds. A name in
/// an earlier folder overrides the same name in a later one; only names ending ".conf" count; the
/// files are read in the order of their names. Gives each file's full path.
std::vector<std::string>
tmpfiles_in_force(const std::vector<std::pair<std::string, std::vector<std::string>>>& folders);

/// The folders X11 and ICE keep their sockets in, left whole in every row.
std::vector<TmpfilesExclusion> socket_folder_exclusions();

/// What a row's walk leaves in a shared temporary folder, by identity.
struct SharedTempKeeps {
    std::vector<PlaceId> whole;  // folders never entered, counted or removed
    std::vector<PlaceId> itself; // folders emptied but not removed
    std::vector<PlaceId> files;  // files neither counted nor removed
    // The path of a folder kept whole that the row's folder is or lies in (a service's private /tmp): the
    // row then takes nothing. Empty when none.
    std::string row_inside;
};

/// Linux: for a folder found in /tmp or /var/tmp or at one of them (judged by identity: the folder or
/// one above it is that folder), what the system's rules there keep, read anew from the system. Nothing
/// for a folder elsewhere, and on Windows.
SharedTempKeeps shared_temp_keeps(const FolderPlace& place);

} // namespace junk
