#pragma once

// The mounts of this process's namespace as the kernel lists them (/proc/self/mountinfo), and the
// mount an open descriptor lies on, so a bind mount can be judged as the folder it shows.

#include <cstdint>
#include <string>
#include <vector>

namespace junk::detail {

/// One line of /proc/self/mountinfo: its mount id, the file system's device and, within that
/// file system, the folder mounted (`root`, "/" for the whole of it) and where (`point`).
struct MountEntry {
    std::uint64_t id = 0;
    unsigned major = 0, minor = 0;
    std::string root, point;
    std::string type;    // the file system's type ("tmpfs", "overlay")
    std::string options; // the file system's own options, as listed ("rw,subvolid=256,subvol=/home")
};

/// Every mount of this namespace, parents before the mounts on them; empty when /proc is not there.
std::vector<MountEntry> read_mounts();

/// The mount id of the open `fd` as mountinfo lists it (statx, else /proc/self/fdinfo); 0 when
/// neither tells. The kernel gives a freed id to the next mount.
std::uint64_t mount_id_of(int fd);

/// What statx is asked for to tell mounts apart: the mount id no later mount is given (Linux 6.8),
/// on older kernels the listed one.
inline constexpr unsigned STATX_MOUNT_WANTED = 0x00001000U /* STATX_MNT_ID */ | 0x00004000U /* STATX_MNT_ID_UNIQUE */;

/// The mount of the open `fd` as statx with STATX_MOUNT_WANTED tells it (what a walk reads of its
/// folder); 0 when unknown.
std::uint64_t unique_mount_of(int fd);

} // namespace junk::detail
