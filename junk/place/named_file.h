#pragma once

// The place of a row folder that takes only named files from a folder no row ever empties
// (`FolderSearch::named_files`: the Windows folder's memory dump).

#include <filesystem>
#include <string>

#include "locations.h"

namespace junk {

/// Judges `asked`, a file's path directly in the Windows folder the system records (`windows`, UTF-8): found
/// only when the folder it lies in opens, without following a link, to the very object the system's Windows
/// folder is (by identity), on a volume of the machine's own. The Windows folder's place in the protected
/// table does not refuse it: the walk of such a folder enters nothing and removes only the regular files its
/// rule names. When found, `resolved` is the folder's final path joined with the file's name and the pin is
/// the folder's.
FolderPlace judge_named_file(const std::string& asked, const std::string& windows, PathStyle style);

/// The folder a found `named_files` place's walk lists: its `resolved` path without the file's name.
std::filesystem::path named_file_folder(const FolderPlace& place);

} // namespace junk
