// Places on Linux: a descriptor opened with no link followed at any step, identified by device
// and inode, named by what /proc says of the descriptor.

#include "place.h"

#include <atomic>
#include <cerrno>
#include <string>

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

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
    struct stat st {};
    if (::fstat(as_fd(_handle), &st) != 0 || !S_ISDIR(st.st_mode)) {
        close();
        return false;
    }
    _id = {static_cast<std::uint64_t>(st.st_dev), 0, static_cast<std::uint64_t>(st.st_ino)};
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

OpenPlace OpenPlace::open_location(const fs::path& path) {
    OpenPlace place(detail::open_without_links(path, PLACE_FLAGS));
    if (place.is_open())
        place.read_facts(path);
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
    if (!is_open() || is_root())
        return {};
    // ".." of a descriptor is its real parent; at a mount's root the kernel climbs to the folder
    // it is mounted on.
    OpenPlace up(::openat(as_fd(_handle), "..", PLACE_FLAGS));
    if (up.is_open())
        up.read_facts(fs::path(_final_path).parent_path());
    return up;
}

bool OpenPlace::is_root() const {
    struct stat st {};
    return is_open() && ::fstatat(as_fd(_handle), "..", &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           static_cast<std::uint64_t>(st.st_dev) == _id.volume && static_cast<std::uint64_t>(st.st_ino) == _id.file_low;
}

} // namespace junk
