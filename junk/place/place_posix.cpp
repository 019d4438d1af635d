// Places on Linux: a descriptor opened with no link followed at any step, identified by device
// and inode, named by what /proc says of the descriptor.

#include "place.h"

#include <algorithm>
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

// Whether the mount `m`, whose root folder is `fd`, is of a whole btrfs subvolume: a tree of its own
// within its file system, as the whole of a file system is (a distribution's /home). The kernel lists
// it with the subvolume it shows (`subvol=`), and a subvolume's root folder has inode 256 on btrfs
// (BTRFS_FIRST_FREE_OBJECTID); a bind mount of a folder inside a subvolume shows another root.
bool whole_subvolume(const detail::MountEntry& m, int fd) {
    if (m.type != "btrfs")
        return false;
    const std::string wanted = "subvol=" + m.root;
    bool listed = false;
    for (std::size_t begin = 0; begin <= m.options.size();) {
        const std::size_t end = std::min(m.options.find(',', begin), m.options.size());
        listed = listed || m.options.compare(begin, end - begin, wanted) == 0;
        begin = end + 1;
    }
    struct stat st {};
    return listed && ::fstat(fd, &st) == 0 && st.st_ino == 256;
}

// Of the mounts of the file system of `mounts[self]`, the one showing the folder at its root that
// stands for where it lies: the one whose root holds it most closely, and at equal roots the one listed
// first (so no two mounts lead to each other). Null when none does.
const detail::MountEntry* first_shown(const std::vector<detail::MountEntry>& mounts, std::size_t self) {
    const detail::MountEntry& m = mounts[self];
    const detail::MountEntry* best = nullptr;
    for (std::size_t i = 0; i < mounts.size(); ++i) {
        const detail::MountEntry& c = mounts[i];
        if (i == self || c.major != m.major || c.minor != m.minor || !root_holds(c.root, m.root))
            continue;
        if (c.root.size() == m.root.size() && (c.root != m.root || i > self))
            continue;
        if (!best || c.root.size() > best->root.size())
            best = &c;
    }
    return best;
}

// Where the mount `c` shows the folder at the root of `m` (c's root holds m's).
std::string shown_at(const detail::MountEntry& c, const detail::MountEntry& m) {
    std::string path = c.point;
    const std::string rest = c.root == "/" ? m.root : m.root.substr(c.root.size());
    if (rest.size() > 1 || (rest.size() == 1 && rest != "/"))
        path += (path.back() == '/' && rest.front() == '/') ? rest.substr(1) : rest;
    return path;
}

// The folder `id` opened again where `c` shows it, without a link; -1 unless it is that very object on
// that very mount.
int open_shown(const detail::MountEntry& c, const std::string& path, const PlaceId& id) {
    const int shown = detail::open_without_links(path, PLACE_FLAGS);
    if (shown < 0)
        return -1;
    if (!same_object(shown, id) || detail::mount_id_of(shown) != c.id) {
        ::close(shown);
        return -1;
    }
    return shown;
}

// The mount `fd` is the root of, among `mounts` (its index); mounts.size() when it is not listed.
std::size_t listed_mount(const std::vector<detail::MountEntry>& mounts, int fd) {
    const std::uint64_t mount = detail::mount_id_of(fd);
    std::size_t self = mounts.size();
    for (std::size_t i = 0; mount != 0 && i < mounts.size(); ++i)
        if (mounts[i].id == mount)
            self = i;
    return self;
}

// Where the folder `fd`, the root of a mount, really lies. At the root of a mount whose root is a
// folder inside its file system (a bind mount), or of a later mount of the whole of one, it is judged
// as that folder where its file system is shown first (`first_shown`). That folder, opened again
// without a link, must be the same object on that very mount (`elsewhere`, `*out` its descriptor);
// `unknown` when no mount shows it, so nothing vouches for where it lies; `itself` for the whole of a
// file system, or of a btrfs subvolume, shown nowhere else first.
Shown shown_mount_root(int fd, const PlaceId& id, int* out) {
    const std::vector<detail::MountEntry> mounts = detail::read_mounts();
    const std::size_t self = listed_mount(mounts, fd);
    if (self == mounts.size())
        return Shown::unknown;
    const detail::MountEntry& m = mounts[self];
    const detail::MountEntry* best = first_shown(mounts, self);
    if (!best)
        return m.root == "/" || whole_subvolume(m, fd) ? Shown::itself : Shown::unknown;
    const int shown = open_shown(*best, shown_at(*best, m), id);
    if (shown < 0)
        return Shown::unknown;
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

bool OpenPlace::read_facts(const fs::path& asked, bool asked_is_final) {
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
    // The folder above one whose name the kernel gave is named by that name's parent: ".." of a
    // descriptor is its folder's real parent, and at a mount's root the folder its mount point lies in.
    // Such names only tell where a rule met a folder; what is decided is decided by identity.
    if (asked_is_final) {
        _final_path = asked.string();
        return true;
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
    if (!up.is_open() || !up.read_facts(fs::path(_final_path).parent_path(), true))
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

std::vector<OpenPlace> OpenPlace::other_ways_up() const {
    std::vector<OpenPlace> ways;
    PlaceId up_id;
    std::uint64_t up_mount = 0;
    const int fd = as_fd(_handle);
    if (!is_open() || !identity_and_mount(fd, "..", up_id, up_mount) || up_mount == _mount || up_id == _id)
        return ways; // not the root of a mount (or the namespace's root)
    const std::vector<detail::MountEntry> mounts = detail::read_mounts();
    const std::size_t self = listed_mount(mounts, fd);
    if (self == mounts.size())
        return ways; // `parent` finds no way up either, which refuses it
    const detail::MountEntry& m = mounts[self];
    const detail::MountEntry* best = first_shown(mounts, self);
    // The kernel's ".." at a place is the folder that place's mount point lies in: the way up from there.
    const auto way_up_from = [&](int place, const std::string& path) {
        OpenPlace up(::openat(place, "..", PLACE_FLAGS));
        if (up.is_open() && up.read_facts(fs::path(path).parent_path(), true))
            ways.push_back(std::move(up));
    };
    if (best)
        way_up_from(fd, _final_path); // `parent` climbs where it is shown first; its own place too
    for (std::size_t i = 0; i < mounts.size(); ++i) {
        const detail::MountEntry& c = mounts[i];
        if (i == self || &c == best || c.major != m.major || c.minor != m.minor || !root_holds(c.root, m.root))
            continue;
        const std::string path = shown_at(c, m);
        const int shown = open_shown(c, path, _id);
        if (shown < 0)
            continue; // covered by a later mount, or no longer there: nothing of it is reached there
        way_up_from(shown, path);
        ::close(shown);
    }
    return ways;
}

HeldFolder::~HeldFolder() {
    ::close(as_fd(handle));
}

std::uint64_t HeldFolder::mount() const {
    return detail::unique_mount_of(as_fd(handle));
}

std::shared_ptr<const HeldFolder> detail::held_for_pin(const OpenPlace& place) {
    if (!place.is_open())
        return nullptr;
    constexpr unsigned UNIQUE = 0x00004000U; // STATX_MNT_ID_UNIQUE
    struct statx stx {};
    const int fd = as_fd(place.native_handle());
    if (detail::unique_mount_ids_allowed.load(std::memory_order_relaxed) &&
        ::statx(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_MOUNT_WANTED, &stx) == 0 &&
        (stx.stx_mask & UNIQUE) != 0)
        return nullptr; // no later mount is given this id: the pin's mount says it all
    // While this descriptor is open its mount stays, even unmounted, so no later mount takes its id.
    const int held = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    return held < 0 ? nullptr : std::make_shared<const HeldFolder>(held);
}

std::vector<OpenPlace> OpenPlace::ways_up_of_tree_shown_elsewhere() const {
    std::vector<OpenPlace> ways;
    if (!is_open())
        return ways;
    const std::vector<detail::MountEntry> mounts = detail::read_mounts();
    const std::size_t self = listed_mount(mounts, as_fd(_handle));
    if (self == mounts.size())
        return ways;
    const detail::MountEntry& m = mounts[self];
    // Where this folder lies in its file system: its mount's root and its path below the mount point.
    if (!root_holds(m.point, _final_path))
        return ways;
    std::string rest = _final_path.substr(m.point == "/" ? 0 : m.point.size());
    std::string inside = m.root == "/" ? (rest.empty() ? "/" : rest) : m.root + (rest == "/" ? "" : rest);
    const auto way_up_from = [&](int place, const std::string& path) {
        OpenPlace up(::openat(place, "..", PLACE_FLAGS));
        if (up.is_open() && up.read_facts(fs::path(path).parent_path(), true))
            ways.push_back(std::move(up));
    };
    for (std::size_t i = 0; i < mounts.size(); ++i) {
        const detail::MountEntry& c = mounts[i];
        if (i == self || c.major != m.major || c.minor != m.minor || root_holds(c.root, m.root))
            continue; // what shows this mount's whole tree is judged at its root (`other_ways_up`)
        if (root_holds(c.root, inside)) {
            // This folder itself, shown where `c` is mounted, below the root `c` shows.
            std::string path = c.point;
            const std::string below = inside.substr(c.root.size());
            if (!below.empty())
                path += (path.back() == '/' && below.front() == '/') ? below.substr(1) : below;
            const int shown = open_shown(c, path, _id);
            if (shown >= 0) {
                way_up_from(shown, path);
                ::close(shown);
            }
        } else if (root_holds(inside, c.root)) {
            // A folder of the tree below this one, shown at `c`'s mount point: judged from there too.
            const int shown = detail::open_without_links(c.point, PLACE_FLAGS);
            if (shown >= 0 && detail::mount_id_of(shown) == c.id)
                way_up_from(shown, c.point);
            if (shown >= 0)
                ::close(shown);
        }
    }
    return ways;
}

bool OpenPlace::is_root() const {
    if (!is_open())
        return false;
    PlaceId up_id;
    std::uint64_t up_mount = 0;
    if (!identity_and_mount(as_fd(_handle), "..", up_id, up_mount)) {
        // Where statx tells less, ".." is opened and read as any place is.
        OpenPlace up(::openat(as_fd(_handle), "..", PLACE_FLAGS));
        if (!up.is_open() || !up.read_facts(fs::path(_final_path).parent_path(), true))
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
