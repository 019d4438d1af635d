#include "mounts_posix.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string_view>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace junk::detail {

namespace {

// Mount points and roots come with space, tab, newline and backslash written as octal escapes.
std::string unescaped(const std::string& field) {
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3') {
            const int value = (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
            out.push_back(static_cast<char>(value));
            i += 3;
        } else {
            out.push_back(field[i]);
        }
    }
    return out;
}

// The whole of an open mountinfo, from its start; false when it cannot be read.
bool read_all(int fd, std::string& text) {
    text.clear();
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got == 0)
            return true;
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

// The next field of `line` separated by spaces, from `*at` on; empty at the end.
std::string_view next_field(std::string_view line, std::size_t* at) {
    std::size_t begin = *at;
    while (begin < line.size() && line[begin] == ' ')
        ++begin;
    std::size_t end = begin;
    while (end < line.size() && line[end] != ' ')
        ++end;
    *at = end;
    return line.substr(begin, end - begin);
}

std::vector<MountEntry> parse_mounts(std::string_view text) {
    std::vector<MountEntry> mounts;
    while (!text.empty()) {
        const std::size_t newline = text.find('\n');
        const std::string_view line = text.substr(0, newline);
        text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
        // "36 35 98:0 /mnt1 /mnt2 rw,noatime master:1 - ext3 /dev/root rw,errors=continue"
        std::size_t at = 0;
        const std::string_view id = next_field(line, &at);
        next_field(line, &at); // the parent's id
        const std::string_view device = next_field(line, &at);
        const std::string_view root = next_field(line, &at);
        const std::string_view point = next_field(line, &at);
        if (next_field(line, &at).empty()) // the mount's options
            continue;
        for (std::string_view word = next_field(line, &at); !word.empty() && word != "-";)
            word = next_field(line, &at); // optional fields up to the separator
        MountEntry m;
        m.type = std::string(next_field(line, &at));
        const auto [id_end, id_error] = std::from_chars(id.data(), id.data() + id.size(), m.id);
        const std::size_t colon = device.find(':');
        if (id_error != std::errc() || id_end != id.data() + id.size() || colon == std::string_view::npos)
            continue;
        const auto [major_end, major_error] = std::from_chars(device.data(), device.data() + colon, m.major);
        const auto [minor_end, minor_error] =
            std::from_chars(device.data() + colon + 1, device.data() + device.size(), m.minor);
        if (major_error != std::errc() || minor_error != std::errc() || major_end != device.data() + colon ||
            minor_end != device.data() + device.size())
            continue;
        m.root = unescaped(std::string(root));
        m.point = unescaped(std::string(point));
        mounts.push_back(std::move(m));
    }
    return mounts;
}

// The table last read, with the descriptor it was read through kept open. The kernel marks that
// descriptor (POLLPRI) once anything is mounted, moved or unmounted in its namespace after the read,
// so the table is read again exactly when it changed: a mount made at any time after start is seen
// by the next call. Good only for the process that opened it (a forked child shares the descriptor,
// and with it the mark, so it opens its own) and the namespace it was opened in (after setns or
// unshare the process reads its new one).
struct MountTable {
    std::mutex mutex;
    int fd = -1;
    pid_t pid = 0;
    dev_t ns_dev = 0;
    ino_t ns_ino = 0;
    std::vector<MountEntry> mounts;
};

MountTable& table() {
    static MountTable* t = new MountTable; // never destroyed: a thread may still read at exit
    return *t;
}

bool unchanged(const MountTable& t, pid_t pid, const struct stat& ns) {
    if (t.fd < 0 || t.pid != pid || ns.st_dev != t.ns_dev || ns.st_ino != t.ns_ino)
        return false;
    pollfd p{t.fd, POLLPRI, 0};
    return ::poll(&p, 1, 0) == 0;
}

} // namespace

std::vector<MountEntry> read_mounts() {
    MountTable& t = table();
    const std::lock_guard lock(t.mutex);
    const pid_t pid = ::getpid();
    struct stat ns {};
    const bool ns_known = ::stat("/proc/self/ns/mnt", &ns) == 0;
    if (ns_known && unchanged(t, pid, ns))
        return t.mounts;
    if (t.fd >= 0)
        ::close(t.fd); // in a forked child this lets go of its own copy alone
    t.fd = -1;
    t.mounts.clear();
    const int fd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::string text;
    if (!read_all(fd, text)) {
        ::close(fd);
        return {};
    }
    std::vector<MountEntry> mounts = parse_mounts(text);
    if (!ns_known) {
        ::close(fd); // without the namespace's identity nothing tells a later call it may reuse this
        return mounts;
    }
    t.fd = fd;
    t.pid = pid;
    t.ns_dev = ns.st_dev;
    t.ns_ino = ns.st_ino;
    t.mounts = mounts;
    return mounts;
}

std::uint64_t mount_id_of(int fd) {
    struct statx stx {};
    if (::statx(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &stx) == 0 && (stx.stx_mask & STATX_MNT_ID))
        return stx.stx_mnt_id;
    std::ifstream in("/proc/self/fdinfo/" + std::to_string(fd));
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("mnt_id:"))
            return std::strtoull(line.c_str() + 7, nullptr, 10);
    return 0;
}

std::uint64_t unique_mount_of(int fd) {
    struct statx stx {};
    if (::statx(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_MOUNT_WANTED, &stx) == 0 &&
        (stx.stx_mask & STATX_MOUNT_WANTED))
        return stx.stx_mnt_id;
    return mount_id_of(fd);
}

} // namespace junk::detail
