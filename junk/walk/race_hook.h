#pragma once

// Test hook, not part of the cleaning API. It lets a test act exactly between a check the walk
// makes and the use that follows (for example swap a folder for a link), so the race-safety of
// the walk can be shown deterministically. Unset, it costs one atomic load at each point.
// On Windows dirfd is always -1, names are UTF-8 with '\\' separators, `descend` names the
// sub-folder within the folder being walked, and `climb` never comes (folders are reopened by name).

namespace junk::race_hook {

enum class Point {
    open_location, // before the location's path is opened (dirfd -1, name = the full path)
    descend,       // before a sub-folder seen in a listing is opened (name relative to dirfd)
    climb,         // before ".." of dirfd is opened to return to the folder above
};

using Hook = void (*)(Point point, int dirfd, const char* name, void* context);

/// Installs `hook` (nullptr removes it). Called from the walk's threads, possibly at once.
void set_hook(Hook hook, void* context);

/// Upper bound of threads a walk uses; 0 restores the default.
void set_max_threads(int threads);

/// Whether the location may be opened with openat2 (true by default); false forces the
/// folder-by-folder open that kernels without openat2 get.
void set_use_openat2(bool use);

/// Whether the pins may trust the mount id no later mount is given (Linux 6.8's STATX_MNT_ID_UNIQUE;
/// true by default); false makes them hold the folder open instead, as on kernels without it.
void set_use_unique_mount_ids(bool use);

} // namespace junk::race_hook
