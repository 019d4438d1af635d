// Places on Linux: a descriptor opened with no link followed at any step, identified by device
// and inode, named by what /proc says of the descriptor.

#include "place.h"

#include <atomic>
#include <cerrno>
#include <string>

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "mounts_posix.h"
#include "walk/walk_shared.h"

namespace fs = std::filesystem;
using junk::race_hook::Point;

namespace junk {

namespace {

constexpr int PLACE_FLAGS = O_PATH | O_DIRECTORY | O_CLOEXEC;

// Set once a kernel without openat2 (or a sandbox that forbids it) has been met.
std::atomic<bool> openat2_missing{false};

int as_fd(std::intptr_t handle) {
    return static_cast<int>(handle);
}

bool same_object(int fd, const PlaceId& id) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && static_cast<std::uint64_t>(st.st_dev) == id.volume &&
           static_cast<std::uint64_t>(st.st_ino) == id.file_low;
}

// Whether `root` is `inner` or a folder above it, as mountinfo writes roots ("/", "/a/b").
bool root_holds(const std::string& root, const std::string& inner) {
    if (root == "/")
        return true;
    return inner.starts_with(root) && (inner.size() == root.size() || inner[root.size()] == '/');
}

enum class Shown { itself, elsewhere, unknown };

// What one statx tells of the folder `name` in the open folder `fd`: its identity and its mount (the
// same kind of mount id `OpenPlace::mount` holds, so the two compare); false when statx cannot tell
// them all, or it is no folder.
bool identity_and_mount(int fd, const char* name, PlaceId& id, std::uint64_t& mount) {
    struct statx stx {};
    if (::statx(fd, name, AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_INO | detail::STATX_MOUNT_WANTED, &stx) != 0 ||
        (stx.stx_mask & (STATX_TYPE | STATX_INO)) != (STATX_TYPE | STATX_INO) ||
        (stx.stx_mask & detail::STATX_MOUNT_WANTED) == 0 || !S_ISDIR(stx.stx_mode))
        return false;
    id = {static_cast<std::uint64_t>(makedev(stx.stx_dev_major, stx.stx_dev_minor)), 0, stx.stx_ino};
    mount = stx.stx_mnt_id;
    return true;
}

// Where the folder `fd`, the root of a mount, really lies. At the root of a mount whose root is a
// folder inside its file system (a bind mount), or of a later mount of the whole of one, it is judged
// as that folder where its file system is mounted: the mount of the same file system whose root
// holds it most closely, and at equal roots the one listed first. That folder, opened again without
// a link, must be the same object on that very mount (`elsewhere`, `*out` its descriptor); `unknown`
// when no mount shows it, so nothing vouches for where it lies; `itself` for the whole of a file
// system mounted once.
Shown shown_mount_root(int fd, const PlaceId& id, int* out) {
    const std::uint64_t mount = detail::mount_id_of(fd);
    if (mount == 0)
        return Shown::unknown;
    const std::vector<detail::MountEntry> mounts = detail::read_mounts();
    std::size_t self = mounts.size();
    for (std::size_t i = 0; i < mounts.size(); ++i)
        if (mounts[i].id == mount)
            self = i;
    if (self == mounts.size())
        return Shown::unknown;
    const detail::MountEntry& m = mounts[self];
    const detail::MountEntry* best = nullptr;
    for (std::size_t i = 0; i < mounts.size(); ++i) {
        const detail::MountEntry& c = mounts[i];
        if (i == self || c.major != m.major || c.minor != m.minor || !root_holds(c.root, m.root))
            continue;
        if (c.root.size() == m.root.size() && (c.root != m.root || i > self))
            continue; // an equal root counts only when listed earlier, so no two mounts lead to each other
        if (!best || c.root.size() > best->root.size())
            best = &c;
    }
    if (!best)
        return m.root == "/" ? Shown::itself : Shown::unknown; // the whole file system, mounted once
    std::string path = best->point;
    const std::string rest = best->root == "/" ? m.root : m.root.substr(best->root.size());
    if (rest.size() > 1 || (rest.size() == 1 && rest != "/"))
        path += (path.back() == '/' && rest.front() == '/') ? rest.substr(1) : rest;
    const int shown = detail::open_without_links(path, PLACE_FLAGS);
    if (shown < 0)
        return Shown::unknown;
    if (!same_object(shown, id) || detail::mount_id_of(shown) != best->id) {
        ::close(shown);
        return Shown::unknown;
    }
    *out = shown;
    return Shown::elsewhere;
}

// Where the folder `fd` (identity `id`, on `mount`) really lies, given what is above it: a folder
// whose ".." lies on the same mount is not a mount's root (or is the namespace's root, whose ".." is
// itself) and is `itself`; at a mount's root the mount table tells (shown_mount_root). `unknown`
// when a mount cannot be told.
Shown shown_folder(int fd, const PlaceId& id, std::uint64_t mount, std::uint64_t up_mount, int* out) {
    if (mount == 0 || up_mount == 0)
        return Shown::unknown;
    if (up_mount == mount)
        return Shown::itself;
    return shown_mount_root(fd, id, out);
}

} // namespace

int detail::open_without_links(const fs::path& path, int flags) {
    flags |= O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    detail::at(Point::open_location, -1, path.c_str());
    if (!path.is_absolute())
        return -1;
    for (const fs::path& part : path)
        if (part == ".." || part == ".")
            return -1; // "d/." must not empty d when "d/.." is refused: neither is resolved
    if (detail::openat2_allowed.load(std::memory_order_relaxed) && !openat2_missing.load(std::memory_order_relaxed)) {
        open_how how{};
        how.flags = static_cast<std::uint64_t>(flags);
        how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        const long fd = ::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how);
        if (fd >= 0)
            return static_cast<int>(fd);
        if (errno != ENOSYS && errno != EPERM)
            return -1; // ELOOP: a link on the way, so a part was swapped since start
        openat2_missing.store(true, std::memory_order_relaxed);
    }
    // Folder by folder from "/", each refusing to be a link.
    int fd = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (const fs::path& part : path.relative_path()) {
        if (fd < 0)
            return -1;
        const std::string& name = part.native();
        if (name.empty())
            continue;
        const int next = ::openat(fd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(fd);
        fd = next;
    }
    if (fd < 0)
        return -1;
    const int wanted = ::openat(fd, ".", flags & ~O_NOFOLLOW);
    ::close(fd);
    return wanted;
}

void OpenPlace::close() {
    if (_handle != CLOSED)
        ::close(as_fd(_handle));
    _handle = CLOSED;
}

bool OpenPlace::read_facts(const fs::path& asked, bool) {
    // One statx tells the identity and the mount together; fstat where statx is refused.
    struct statx stx {};
    struct stat st {};
    const int fd = as_fd(_handle);
    if (::statx(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_INO | detail::STATX_MOUNT_WANTED,
                &stx) == 0 &&
        (stx.stx_mask & (STATX_TYPE | STATX_INO)) == (STATX_TYPE | STATX_INO)) {
        if (!S_ISDIR(stx.stx_mode)) {
            close();
            return false;
        }
        _id = {static_cast<std::uint64_t>(makedev(stx.stx_dev_major, stx.stx_dev_minor)), 0, stx.stx_ino};
        _mount = (stx.stx_mask & detail::STATX_MOUNT_WANTED) ? stx.stx_mnt_id : detail::mount_id_of(fd);
    } else if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        _id = {static_cast<std::uint64_t>(st.st_dev), 0, static_cast<std::uint64_t>(st.st_ino)};
        _mount = detail::unique_mount_of(fd);
    } else {
        close();
        return false;
    }
    // The kernel's name for the descriptor; the path opened when /proc is not there.
    std::string link(4096, '\0');
    const std::string proc = "/proc/self/fd/" + std::to_string(as_fd(_handle));
    const ssize_t got = ::readlink(proc.c_str(), link.data(), link.size());
    if (got > 0 && static_cast<std::size_t>(got) < link.size() && link[0] == '/') {
        link.resize(static_cast<std::size_t>(got));
        _final_path = link;
    } else {
        _final_path = asked.lexically_normal().string();
        if (_final_path.size() > 1 && _final_path.back() == '/')
            _final_path.pop_back();
    }
    return true;
}

namespace {

// File systems whose files another machine or a user's own program serves: what they say of a file's
// owner, identity or removal vouches for nothing here (FUSE, NFS, SMB and CIFS, Coda, AFS, Ceph, 9P,
// NCP, Lustre), as a network volume never does on Windows.
bool served_by_others(int fd) {
    struct statfs facts {};
    if (::fstatfs(fd, &facts) != 0)
        return true; // what cannot be told vouches for nothing
    switch (static_cast<unsigned long>(facts.f_type)) {
    case 0x65735546: // FUSE
    case 0x6969:     // NFS
    case 0x517B:     // SMB
    case 0xFE534D42: // SMB2
    case 0xFF534D42: // CIFS
    case 0x73757245: // Coda
    case 0x5346414F: // AFS
    case 0x00C36400: // Ceph
    case 0x01021997: // 9P
    case 0x564C:     // NCP
    case 0x0BD00BD0: // Lustre
        return true;
    default:
        return false;
    }
}

} // namespace

bool detail::identity_of_file(const fs::path& path, PlaceId& id) {
    struct stat facts {};
    if (::lstat(path.c_str(), &facts) != 0 || !S_ISREG(facts.st_mode))
        return false;
    id = {static_cast<std::uint64_t>(facts.st_dev), 0, static_cast<std::uint64_t>(facts.st_ino)};
    return id.known();
}

OpenPlace OpenPlace::open_location(const fs::path& path) {
    OpenPlace place(detail::open_without_links(path, PLACE_FLAGS));
    if (place.is_open() && place.read_facts(path))
        place._remote = served_by_others(as_fd(place._handle));
    return place;
}

OpenPlace OpenPlace::open_resolved(const fs::path& path) {
    if (!path.is_absolute())
        return {};
    OpenPlace place(::open(path.c_str(), PLACE_FLAGS));
    if (place.is_open())
        place.read_facts(path);
    return place;
}

OpenPlace OpenPlace::parent() const {
    if (!is_open())
        return {};
    // ".." of a descriptor is its real parent; at a mount's root the kernel climbs to the folder
    // it is mounted on. Opened first: its identity and mount also tell whether this folder is a
    // root, and a mount's root.
    OpenPlace up(::openat(as_fd(_handle), "..", PLACE_FLAGS));
    if (!up.is_open() || !up.read_facts(fs::path(_final_path).parent_path()))
        return {};
    int shown = -1;
    switch (shown_folder(as_fd(_handle), _id, _mount, up._mount, &shown)) {
    case Shown::unknown:
        return {};
    case Shown::elsewhere: {
        OpenPlace there(shown);
        return there.read_facts(fs::path(_final_path)) ? there.parent() : OpenPlace();
    }
    case Shown::itself:
        break;
    }
    if (up.id() == _id)
        return {}; // the root: its ".." is itself
    return up;
}

bool OpenPlace::is_root() const {
    if (!is_open())
        return false;
    PlaceId up_id;
    std::uint64_t up_mount = 0;
    if (!identity_and_mount(as_fd(_handle), "..", up_id, up_mount)) {
        // Where statx tells less, ".." is opened and read as any place is.
        OpenPlace up(::openat(as_fd(_handle), "..", PLACE_FLAGS));
        if (!up.is_open() || !up.read_facts(fs::path(_final_path).parent_path()))
            return false;
        up_id = up.id();
        up_mount = up.mount();
    }
    if (up_id == _id)
        return true;
    // A bind mount of a file system's root is that root.
    int shown = -1;
    if (shown_folder(as_fd(_handle), _id, _mount, up_mount, &shown) != Shown::elsewhere)
        return false;
    OpenPlace there(shown);
    return there.read_facts(fs::path(_final_path)) && there.is_root();
}

} // namespace junk
