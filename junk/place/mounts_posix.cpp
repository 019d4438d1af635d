#include "mounts_posix.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>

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

} // namespace

std::vector<MountEntry> read_mounts() {
    std::vector<MountEntry> mounts;
    std::ifstream in("/proc/self/mountinfo");
    for (std::string line; std::getline(in, line);) {
        // "36 35 98:0 /mnt1 /mnt2 rw,noatime master:1 - ext3 /dev/root rw,errors=continue"
        std::istringstream fields(line);
        MountEntry m;
        std::string parent, device, root, point, options, word;
        if (!(fields >> m.id >> parent >> device >> root >> point >> options))
            continue;
        while (fields >> word && word != "-") {
        }
        fields >> m.type;
        if (std::sscanf(device.c_str(), "%u:%u", &m.major, &m.minor) != 2)
            continue;
        m.root = unescaped(root);
        m.point = unescaped(point);
        mounts.push_back(std::move(m));
    }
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
