// The way to a row's folder on Linux, followed one part at a time from "/" as systemd's chase()
// does: each folder entered and each link met is judged where it lies (its owner, read from the
// object opened), before a link is followed. Links are never resolved once and then trusted.

#include <cerrno>
#include <deque>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "acting_user.h"
#include "place_rules.h"

namespace fs = std::filesystem;

namespace junk {

namespace {

// As the kernel's own bound on links followed while resolving one path.
constexpr int MAX_LINKS = 40;

// Who may own what lies on the way: root always; the user too, and the user's links unless refused.
struct WayOwners {
    std::uint32_t user = 0;
    bool user_links = true;
};

std::string joined(const std::vector<std::string>& way, const std::string& last = {}) {
    std::string text;
    for (const std::string& part : way)
        text += "/" + part;
    if (!last.empty())
        text += "/" + last;
    return text.empty() ? "/" : text;
}

// `path` followed from "/": `resolved` gets the folder it leads to with no link left and `id` its
// identity. Refused at the first folder or link on the way another user owns; missing when it leads
// nowhere, or to no folder.
Verdict follow(const fs::path& path, const WayOwners& owners, std::string& resolved, PlaceId& id) {
    resolved.clear();
    const Verdict absent{PlaceState::missing, rule::ABSENT, path.string()};
    if (!path.is_absolute())
        return absent;
    // Most rows' folders are not there (a browser never installed): where the system, following every
    // link, finds nothing, nothing is there to judge, and one call says so.
    if (::access(path.c_str(), F_OK) != 0 && errno == ENOENT)
        return absent;
    std::deque<std::string> parts;
    for (const fs::path& part : path.relative_path())
        if (!part.empty())
            parts.push_back(part.native());
    std::vector<std::string> way;
    int fd = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        if (fd >= 0)
            ::close(fd);
        return absent;
    }
    const auto owned = [&](uid_t owner, bool link) {
        return owner == 0 || (owner == owners.user && (!link || owners.user_links));
    };
    if (!owned(st.st_uid, false)) {
        ::close(fd);
        return {PlaceState::refused, rule::OTHER_OWNER, "/"};
    }
    int links = 0;
    while (!parts.empty()) {
        const std::string name = std::move(parts.front());
        parts.pop_front();
        if (name == ".")
            continue;
        const bool up = name == "..";
        if (up && way.empty())
            continue; // ".." of "/" is "/"
        const int next = ::openat(fd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 || ::fstat(next, &st) != 0) {
            if (next >= 0)
                ::close(next);
            ::close(fd);
            return absent;
        }
        const std::string here = up ? joined({way.begin(), way.end() - 1}) : joined(way, name);
        if (S_ISLNK(st.st_mode)) {
            // The link itself, opened: its owner and its text are read from the one object.
            std::string target(4096, '\0');
            const ssize_t got = ::readlinkat(next, "", target.data(), target.size());
            ::close(next);
            if (!owned(st.st_uid, true)) {
                ::close(fd);
                return {PlaceState::refused, rule::OTHER_OWNER, here};
            }
            if (got <= 0 || static_cast<std::size_t>(got) >= target.size() || ++links > MAX_LINKS) {
                ::close(fd);
                return absent;
            }
            target.resize(static_cast<std::size_t>(got));
            const fs::path to(target);
            std::vector<std::string> added;
            for (const fs::path& part : to.relative_path())
                if (!part.empty())
                    added.push_back(part.native());
            parts.insert(parts.begin(), added.begin(), added.end());
            if (to.is_absolute()) {
                const int root = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
                ::close(fd);
                fd = root;
                way.clear();
                if (fd < 0)
                    return absent;
            }
            continue;
        }
        if (!S_ISDIR(st.st_mode)) {
            ::close(next);
            ::close(fd);
            return absent;
        }
        if (!owned(st.st_uid, false)) {
            ::close(next);
            ::close(fd);
            return {PlaceState::refused, rule::OTHER_OWNER, here};
        }
        ::close(fd);
        fd = next;
        if (up)
            way.pop_back();
        else
            way.push_back(name);
    }
    const bool known = ::fstat(fd, &st) == 0;
    ::close(fd);
    if (!known)
        return absent;
    resolved = joined(way);
    id = {static_cast<std::uint64_t>(st.st_dev), 0, static_cast<std::uint64_t>(st.st_ino)};
    return {};
}

} // namespace

Verdict follow_way(const std::string& asked, RowOwner owner, std::string& resolved, PlaceId& id) {
    // A system row's way is the system's alone; a user row's may pass the user's own folders and links.
    const WayOwners owners{owner == RowOwner::system ? 0U : acting_user().uid, true};
    return follow(fs::path(asked), owners, resolved, id);
}

std::string home_as_it_lies(const ActingUser& user) {
    // The password database is root's: a link on the way to the home it records is followed when root
    // made it (a home under "/home -> var/home"), never when the user did, which would aim the home's
    // opening in the system tree anywhere.
    std::string resolved;
    PlaceId id;
    if (user.home.empty() || follow(fs::path(user.home), {user.uid, false}, resolved, id).state != PlaceState::found)
        return user.home;
    return resolved;
}

} // namespace junk
