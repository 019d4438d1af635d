// Whose a row's place is on Linux: the user the program acts for (under sudo and pkexec the user who
// asked), the way to the row's folder (every folder and link on it root's or that user's, each link judged
// where it lies before it is followed), and the homes the password database spells through a link. Each
// case runs as root in a forked child with a mount namespace of its own: tmpfs stand-ins for /mnt and
// /var/tmp, and a password database of its own bound over /etc/passwd with a made-up second user.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/mount.h>
#include <unistd.h>

#include "child_process.h"
#include "locations.h"
#include "operations.h"
#include "place/acting_user.h"
#include "temp_tree.h"

namespace fs = std::filesystem;
using junk::detail::acting_user_of;

namespace {

// A uid no password database here knows, and one it does (not root's), with its home.
std::uint32_t unknown_uid() {
    // Counts upward until the lookup finds no entry, so the uid returned is free whatever accounts
    // this machine has.
    std::uint32_t uid = 3999999;
    while (::getpwuid(uid) != nullptr)
        ++uid;
    return uid;
}

// The uid stays 0 when no candidate was found. Callers test for that, as root itself never counts
// as the known user.
struct KnownUser {
    std::uint32_t uid = 0;
    std::string home;
};

KnownUser known_user() {
    // The first candidate with an entry wins. The home is copied into a string at once, because a
    // later getpwuid call may overwrite the entry it points to.
    for (std::uint32_t uid : {65534U, 1000U, 1U, 2U})
        if (const passwd* entry = ::getpwuid(uid); entry && entry->pw_dir)
            return {uid, entry->pw_dir};
    return {};
}

// Passes the ids and both variables' values straight to acting_user_of, so no case needs root
// rights or touches the environment.
TEST(ActingUser, TheAskingUserCountsOnlyInAProcessRootThroughAndThrough) {
    const KnownUser other = known_user();
    if (other.uid == 0)
        GTEST_SKIP() << "the password database here knows no user but root";
    // The table keeps bare pointers into these three strings, so they must be declared before it
    // and stay unchanged while it is in use.
    const std::string known = std::to_string(other.uid);
    const std::string unknown = std::to_string(unknown_uid());
    // With uid 65534 this is "65534x": its leading digits name a real user, so a reader that stops
    // at the first non-digit would wrongly accept it.
    const std::string not_a_uid = known + "x";
    struct Case {
        const char* what;
        std::uint32_t real, effective;
        const char *sudo, *pkexec;
        std::uint32_t expected;
    };
    // An empty sudo value counts as unset and lets pkexec's through, while "0" is a value and ends
    // the search. With a real uid other than 0 and an effective uid of 0 neither variable counts,
    // and the effective user is expected.
    const Case cases[] = {
        {"root alone", 0, 0, nullptr, nullptr, 0},
        {"sudo: the user who asked", 0, 0, known.c_str(), nullptr, other.uid},
        {"pkexec: the user who asked", 0, 0, nullptr, known.c_str(), other.uid},
        {"sudo's variable read before pkexec's", 0, 0, "0", known.c_str(), 0},
        {"a uid the password database does not know", 0, 0, unknown.c_str(), nullptr, 0},
        {"not a uid alone", 0, 0, not_a_uid.c_str(), nullptr, 0},
        {"empty", 0, 0, "", known.c_str(), other.uid},
        {"a set-user-ID program keeps its caller's word: not honoured", other.uid, 0, "0", nullptr, 0},
        {"a set-user-ID program asked for another user: not honoured", other.uid, 0, known.c_str(), nullptr, 0},
        {"no rights: the effective user, whatever the variable", other.uid, other.uid, "0", nullptr, other.uid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const junk::ActingUser user = acting_user_of(c.real, c.effective, c.sudo, c.pkexec);
        EXPECT_EQ(user.uid, c.expected);
        // The home is compared just for the known user. Rows that expect root check the uid alone.
        if (c.expected == other.uid) {
            EXPECT_EQ(user.home, other.home);
        }
    }
}

// The second user of the fixtures, only in the child's own password database.
constexpr std::uint32_t SECOND = 4242;

struct Fixture {
    fs::path tree; // a folder of root's in /tmp
};

// One row of the table: who runs, what the password database says, what lies on disk and what TEMP
// names. The answer is compared as one string, such as "refused other-owner @/theirs", so a
// refusal for the wrong reason or at the wrong folder fails too.
struct WhoseCase {
    const char* what;
    const char* sudo_uid;    // SUDO_UID, "@" standing for SECOND; null for none
    const char* second_home; // the second user's home in the password database
    const char* root_home;   // root's, when the case gives root another one; null: as it is
    // Runs as root in the child, after the mounts and the password database are in place. Empty
    // means nothing to build; false gives the case up as "no fixture".
    std::function<bool(const Fixture&)> setup;
    const char* temp;       // TEMP; "@" stands for the fixture's tree
    const char* expected;   // state, rule, folder ("@" for the tree), bytes measured
    bool as_second = false; // run as the second user (after the set-up), not as root
};

// Replaces every "@", searching from the start after each replacement. The tree's own path must
// therefore hold no "@", or the loop would not end.
std::string with_tree(std::string text, const fs::path& tree) {
    for (std::size_t at; (at = text.find('@')) != std::string::npos;)
        text.replace(at, 1, tree.string());
    return text;
}

// The reverse of with_tree, so that expected strings need not know the random part of the path:
// the tree's path followed by "/mine" becomes "@/mine". The tree's path must not be empty, as an
// empty search text is found every time.
std::string without_tree(std::string text, const fs::path& tree) {
    for (std::size_t at; (at = text.find(tree.string())) != std::string::npos;)
        text.replace(at, tree.string().size(), "@");
    return text;
}

// A folder made and given to `uid`, with `bytes` of junk in it when not 0.
bool owned_folder(const fs::path& path, std::uint32_t uid, std::uintmax_t bytes = 0, mode_t mode = 0700) {
    // Parents created on the way stay root's; just the last folder is handed over. A case that
    // needs a parent with another owner makes a separate call for it.
    fs::create_directories(path);
    // The file gets the same owner as its folder, so the case differs in nothing but what it means
    // to test.
    if (bytes != 0) {
        write_full(path / "junk", bytes);
        if (::chown((path / "junk").c_str(), uid, uid) != 0)
            return false;
    }
    // The mode is set explicitly, because the one given at creation depends on the umask.
    return ::chown(path.c_str(), uid, uid) == 0 && ::chmod(path.c_str(), mode) == 0;
}

// The target is stored as written, so a relative one such as "real" is read from the folder the
// link lies in.
bool owned_link(const fs::path& link, const fs::path& target, std::uint32_t uid) {
    fs::create_directories(link.parent_path());
    fs::create_symlink(target, link);
    // lchown changes the link itself. chown would follow it and give the target away, turning
    // root's "victim" folder into the second user's.
    return ::lchown(link.c_str(), uid, uid) == 0;
}

// The child's own password database: the system's, root's home changed when asked, and the second user.
bool own_password_database(const WhoseCase& c, const Fixture& f) {
    // The system's database is read before the bind mount at the end covers it.
    std::ifstream in("/etc/passwd");
    const fs::path copy = f.tree / "passwd";
    std::ofstream out(copy);
    for (std::string line; std::getline(in, line);) {
        if (c.root_home && line.starts_with("root:")) {
            // root:x:0:0:root:/root:/bin/bash: the sixth field
            std::size_t at = 0;
            // Each turn moves to the next colon. In the example line the five turns stop at 4, 6,
            // 8, 10 and 15, the colon before the home; the next search finds 21, the one after it.
            for (int field = 0; field < 5 && at != std::string::npos; ++field)
                at = line.find(':', at + 1);
            // If the fifth colon was missing, this search merely starts again at 0, and the check
            // below still rejects the line.
            const std::size_t end = line.find(':', at + 1);
            if (at == std::string::npos || end == std::string::npos)
                return false;
            // Keeps the text up to and including the colon before the home, puts in the new home,
            // and goes on from the colon after it, so the shell field survives.
            line = line.substr(0, at + 1) + with_tree(c.root_home, f.tree) + line.substr(end);
        }
        out << line << "\n";
    }
    out << "dustrova-second:x:" << SECOND << ":" << SECOND << "::" << with_tree(c.second_home, f.tree) << ":/bin/sh\n";
    // Closing writes out what is still buffered. Without it a lookup through the mount could miss
    // the last lines, the second user's among them.
    out.close();
    return ::mount(copy.c_str(), "/etc/passwd", nullptr, MS_BIND, nullptr) == 0;
}

// Runs in the child and puts the outcome into words: "cannot" when the surroundings can't be
// built, "no fixture" when this one case can't, otherwise the row's state with its details. The
// steps build on one another: mounts, database, environment, set-up, change of user, and then the
// question itself.
std::string judge_case(const WhoseCase& c, const Fixture& f) {
    if (!enter_private_mounts() || ::mount("tmpfs", "/mnt", "tmpfs", 0, "size=4m") != 0 ||
        ::mount("tmpfs", "/var/tmp", "tmpfs", 0, "size=4m") != 0)
        return "cannot";
    if (!own_password_database(c, f))
        return "cannot";
    ::unsetenv("SUDO_UID");
    ::unsetenv("PKEXEC_UID");
    // Both variables were cleared just before, so a test run that is itself under sudo doesn't
    // bring its own asking user into the case.
    if (c.sudo_uid)
        ::setenv("SUDO_UID", std::string(c.sudo_uid) == "@" ? std::to_string(SECOND).c_str() : c.sudo_uid, 1);
    if (c.setup && !c.setup(f))
        return "no fixture";
    // The order matters: the chmod and setgroups need root's rights, and so does setgid to a
    // foreign group, while setuid gives them up for good. Dropping the groups keeps root's
    // supplementary ones from lingering.
    if (c.as_second) {
        // The tree is root's and private; the second user may pass through it, as through /tmp.
        if (::chmod(f.tree.c_str(), 0755) != 0 || ::setgroups(0, nullptr) != 0 || ::setgid(SECOND) != 0 ||
            ::setuid(SECOND) != 0)
            return "could not become the second user";
    }
    const std::string temp = with_tree(c.temp, f.tree);
    // TEMP alone gets a value and other names read as empty, so the test machine's own settings
    // don't steer the row.
    const junk::Locations l = junk::resolve_safe_locations(
        [&](const char* name) { return std::string(name) == "TEMP" ? temp : std::string(); }, junk::system_folders());
    const junk::FolderPlace& place = l.place("user_temp");
    std::string answer;
    if (place.state == junk::PlaceState::found) {
        // Measuring through the place's own pin shows that the folder found is the one with the
        // junk in it: a fixture of 8192 bytes must give "bytes=8192".
        answer = "found " + without_tree(place.resolved, f.tree) +
                 " bytes=" + std::to_string(junk::dir_size(place.resolved, place.pin, nullptr, nullptr));
    } else {
        // A state that is neither found nor refused is reported as missing.
        answer = std::string(place.state == junk::PlaceState::refused ? "refused " : "missing ") +
                 std::string(place.rule) + " " + without_tree(place.rule_folder, f.tree);
    }
    return answer;
}

TEST(WhosePlace, TheWayToTheRowsFolderAndWhoseItIs) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "the fixtures give folders and links to another user: needs root";
    // The set-ups capture nothing and are handed the fixture later, since each case gets a tree of
    // its own. A row without the last value runs as root.
    const WhoseCase cases[] = {
        // Root's own rows.
        {"root: /tmp itself, every user's", nullptr, "/mnt/second", nullptr, {}, "/tmp", "refused shared-temp /tmp"},
        {"root: /var/tmp itself", nullptr, "/mnt/second", nullptr, {}, "/var/tmp", "refused shared-temp /var/tmp"},
        {"root: a folder of root's in /tmp", nullptr, "/mnt/second", nullptr,
         [](const Fixture& f) { return owned_folder(f.tree / "mine", 0, 8192); }, "@/mine", "found @/mine bytes=8192"},
        {"root: a folder of root's in /var/tmp", nullptr, "/mnt/second", nullptr,
         [](const Fixture&) { return owned_folder("/var/tmp/mine", 0, 4096); }, "/var/tmp/mine",
         "found /var/tmp/mine bytes=4096"},
        {"root: another user's private folder in /tmp", nullptr, "/mnt/second", nullptr,
         [](const Fixture& f) { return owned_folder(f.tree / "theirs", SECOND, 4096); }, "@/theirs",
         "refused other-owner @/theirs"},
        {"root: a folder of root's inside another user's folder", nullptr, "/mnt/second", nullptr,
         [](const Fixture& f) {
             // The inner folder is root's and would pass by itself. The refusal names its parent,
             // whose owner could swap what lies inside.
             return owned_folder(f.tree / "theirs", SECOND) && owned_folder(f.tree / "theirs/x", 0);
         },
         "@/theirs/x", "refused other-owner @/theirs"},
        {"root: another user's link on the way, aimed at a folder of root's", nullptr, "/mnt/second", nullptr,
         [](const Fixture& f) {
             // The walk stops at the folder "theirs", before the link in it is looked at, so the
             // folder is named and not the link.
             return owned_folder(f.tree / "victim", 0, 4096) && owned_folder(f.tree / "theirs", SECOND, 0, 0755) &&
                    owned_link(f.tree / "theirs/tmp", f.tree / "victim", SECOND);
         },
         "@/theirs/tmp", "refused other-owner @/theirs"},
        {"root: another user's link in a folder of root's", nullptr, "/mnt/second", nullptr,
         [](const Fixture& f) {
             // Here the folder is root's and passes, so the link itself is what gets refused.
             return owned_folder(f.tree / "victim", 0, 4096) && owned_folder(f.tree / "d", 0) &&
                    owned_link(f.tree / "d/tmp", f.tree / "victim", SECOND);
         },
         "@/d/tmp", "refused other-owner @/d/tmp"},
        {"root: a link another user owns, deeper in the link's own target", nullptr, "/mnt/second", nullptr,
         [](const Fixture& f) {
             // The way is t, then d/hop, then victim. The first link is root's and is followed;
             // the second is the other user's and is named in the refusal, although TEMP never
             // mentions it.
             return owned_folder(f.tree / "victim", 0, 4096) && owned_folder(f.tree / "d", 0) &&
                    owned_link(f.tree / "d/hop", f.tree / "victim", SECOND) && owned_link(f.tree / "t", "d/hop", 0);
         },
         "@/t", "refused other-owner @/d/hop"},
        {"root: root's own links, relative and absolute, followed", nullptr, "/mnt/second", nullptr,
         [](const Fixture& f) {
             // Traced: b leads to a/up, a leads to real, and real/up leads to ../real/t, read from
             // inside real. The place is reported as @/real/t, with no link left in it.
             return owned_folder(f.tree / "real/t", 0, 4096) && owned_link(f.tree / "a", "real", 0) &&
                    owned_link(f.tree / "real/up", "../real/t", 0) && owned_link(f.tree / "b", f.tree / "a/up", 0);
         },
         "@/b", "found @/real/t bytes=4096"},
        {"root: a home the password database spells through root's link", nullptr, "/mnt/second", "/mnt/home/root",
         [](const Fixture&) {
             return owned_folder("/mnt/var/home/root/.cache/t", 0, 4096) && owned_link("/mnt/home", "var/home", 0);
         },
         "/mnt/home/root/.cache/t", "found /mnt/var/home/root/.cache/t bytes=4096"},
        {"root: the same home named as it lies", nullptr, "/mnt/second", "/mnt/home/root",
         [](const Fixture&) {
             // TEMP goes around the link while the password database still spells the home through
             // it. The two match only if the home is resolved as well.
             return owned_folder("/mnt/var/home/root/.cache/t", 0, 4096) && owned_link("/mnt/home", "var/home", 0);
         },
         "/mnt/var/home/root/.cache/t", "found /mnt/var/home/root/.cache/t bytes=4096"},
        {"root: a home spelled through another user's link opens nothing", nullptr, "/mnt/second", "/mnt/home/root",
         [](const Fixture&) {
             // The folder is root's throughout; just the link's owner differs from the case
             // before. The home then isn't recognised at the place the link leads to, and the
             // folder falls under the system tree.
             return owned_folder("/mnt/var/home/root/.cache/t", 0, 4096) && owned_link("/mnt/home", "var/home", SECOND);
         },
         "/mnt/var/home/root/.cache/t", "refused system-tree /"},
        {"root: the keys' folder of a home spelled through a link", nullptr, "/mnt/second", "/mnt/home/root",
         [](const Fixture&) {
             return owned_folder("/mnt/var/home/root/.ssh", 0, 4096) && owned_link("/mnt/home", "var/home", 0);
         },
         "/mnt/home/root/.ssh", "refused protected /mnt/var/home/root/.ssh"},
        {"root: a home on a btrfs subvolume mounted by itself, the file system's top mounted nowhere", nullptr,
         "/mnt/second", "/mnt/home/root",
         [](const Fixture& f) {
             // A real btrfs image (btrfs-progs); where it cannot be made the case says so and is skipped.
             const std::string image = (f.tree / "btrfs.img").string();
             const std::string script =
                 "command -v mkfs.btrfs >/dev/null && command -v btrfs >/dev/null && mkdir -p /mnt/top /mnt/home && "
                 "truncate -s 160M '" +
                 image + "' && mkfs.btrfs -q '" + image +
                 "' >/dev/null 2>&1 && "
                 "mount -o loop '" +
                 image +
                 "' /mnt/top && btrfs -q subvolume create /mnt/top/home >/dev/null && "
                 "mkdir -p /mnt/top/home/root/.cache/t && head -c 4096 /dev/zero > /mnt/top/home/root/.cache/t/junk && "
                 "umount /mnt/top && mount -o loop,subvol=home '" +
                 image + "' /mnt/home";
             return std::system(script.c_str()) == 0;
         },
         "/mnt/home/root/.cache/t", "found /mnt/home/root/.cache/t bytes=4096"},
        // Run as the second user itself.
        {"the second user: a folder of theirs in /tmp", nullptr, "/mnt/second", nullptr,
         [](const Fixture& f) { return owned_folder(f.tree / "mine", SECOND, 4096); }, "@/mine",
         "found @/mine bytes=4096", true},
        {"the second user: a folder of root's in /tmp", nullptr, "/mnt/second", nullptr,
         [](const Fixture& f) { return owned_folder(f.tree / "roots", 0, 4096, 0755); }, "@/roots",
         "refused other-owner @/roots", true},
        {"the second user: /tmp itself", nullptr, "/mnt/second", nullptr, {}, "/tmp", "refused shared-temp /tmp", true},
        {"the second user: their own ~/.cache", nullptr, "/mnt/second", nullptr,
         [](const Fixture&) {
             // The home is made first, open for passing through, and then the folder inside it
             // with the private default mode.
             return owned_folder("/mnt/second", SECOND, 0, 0755) && owned_folder("/mnt/second/.cache", SECOND, 4096);
         },
         "/mnt/second/.cache", "found /mnt/second/.cache bytes=4096", true},
        {"the second user: a SUDO_UID of their own making counts for nothing", "0", "/mnt/second", nullptr,
         [](const Fixture& f) { return owned_folder(f.tree / "roots", 0, 4096, 0755); }, "@/roots",
         "refused other-owner @/roots", true},
        // Under sudo: the user who asked.
        {"sudo: the asking user's TMPDIR in their home", "@", "/mnt/second", nullptr,
         [](const Fixture&) {
             return owned_folder("/mnt/second", SECOND, 0, 0755) && owned_folder("/mnt/second/tmp", SECOND, 8192);
         },
         "/mnt/second/tmp", "found /mnt/second/tmp bytes=8192"},
        {"sudo: the asking user's ~/.cache", "@", "/mnt/second", nullptr,
         [](const Fixture&) {
             return owned_folder("/mnt/second", SECOND, 0, 0755) && owned_folder("/mnt/second/.cache", SECOND, 4096);
         },
         "/mnt/second/.cache", "found /mnt/second/.cache bytes=4096"},
        {"sudo: the asking user's folder in /tmp", "@", "/mnt/second", nullptr,
         [](const Fixture& f) { return owned_folder(f.tree / "mine", SECOND, 4096); }, "@/mine",
         "found @/mine bytes=4096"},
        {"sudo: the asking user's link to their own folder", "@", "/mnt/second", nullptr,
         [](const Fixture& f) {
             // The link may be the asking user's because the rows are judged for that user. The
             // answer names the target, not the link.
             return owned_folder(f.tree / "mine", SECOND, 4096) && owned_link(f.tree / "l", "mine", SECOND);
         },
         "@/l", "found @/mine bytes=4096"},
        {"sudo: a folder of root's in the asking user's home", "@", "/mnt/second", nullptr,
         [](const Fixture&) {
             // Root's folders are accepted on the way, but the row's own folder must be the asking
             // user's, even though the process has root's rights.
             return owned_folder("/mnt/second", SECOND, 0, 0755) && owned_folder("/mnt/second/tmp", 0, 4096);
         },
         "/mnt/second/tmp", "refused other-owner /mnt/second/tmp"},
        {"sudo: a folder of root's in /tmp is not the asking user's", "@", "/mnt/second", nullptr,
         [](const Fixture& f) { return owned_folder(f.tree / "roots", 0, 4096); }, "@/roots",
         "refused other-owner @/roots"},
        {"sudo: root's home is no opening", "@", "/mnt/second", "/mnt/root",
         [](const Fixture&) { return owned_folder("/mnt/root/.cache", 0, 4096); }, "/mnt/root/.cache",
         "refused system-tree /"},
        {"sudo: the asking user's keys", "@", "/mnt/second", nullptr,
         [](const Fixture&) {
             return owned_folder("/mnt/second", SECOND, 0, 0755) && owned_folder("/mnt/second/.ssh", SECOND, 4096);
         },
         "/mnt/second/.ssh", "refused protected /mnt/second/.ssh"},
        {"a forged SUDO_UID naming no user: root's rows as before", "4000000001", "/mnt/second", nullptr,
         [](const Fixture& f) { return owned_folder(f.tree / "mine", 0, 4096); }, "@/mine", "found @/mine bytes=4096"},
    };
    for (const WhoseCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh tree for each case, made before the fork so that parent and child know the same
        // path.
        TempTree tree(open_temp_folder());
        const Fixture f{tree.root()};
        // Mounts, environment and the change of user end with the child; the text is all that
        // comes back, so cases can't affect one another.
        const auto got = in_child_text([&] { return judge_case(c, f); });
        ASSERT_TRUE(got.has_value());
        // Leaves the whole test, as the same mounts would fail for the remaining cases too.
        if (*got == "cannot")
            GTEST_SKIP() << "needs root to mount stand-ins and a password database of its own";
        if (*got == "no fixture") {
            // Printed by hand, because GTEST_SKIP would return from the test and drop the cases
            // still to come.
            std::cout << "[  SKIP    ] " << c.what << ": its fixture cannot be made here (btrfs-progs, loop devices)\n";
            continue;
        }
        EXPECT_EQ(*got, c.expected);
    }
}

} // namespace
