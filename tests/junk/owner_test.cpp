// Whose entries a user row's walk takes on Linux: only its user's, judged on what the walk opened, at
// every depth; another user's file, folder or link is left whole and not counted. And the age rule by
// every time the system keeps. Run as root, which may make entries of any owner; being root grants the
// walk nothing more.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "age_cut.h"
#include "child_process.h"
#include "place/place.h"
#include "row_outcome.h"
#include "rows.h"
#include "temp_tree.h"
#include "walk/race_hook.h"
#include "walk/walk.h"

namespace fs = std::filesystem;

namespace {

// Neither id needs an account on the machine, since ownership is only a number to the kernel.
constexpr std::uint32_t USER = 4242;  // the row's user, made up
constexpr std::uint32_t OTHER = 1000; // another user

// Changes the entry itself, never what a link points to; with chown, giving away a link to
// /etc/passwd would change the owner of the real file. The same number serves as user and group.
bool give(const fs::path& p, std::uint32_t uid) {
    return ::lchown(p.c_str(), uid, uid) == 0;
}

// Every entry below `dir` (and `dir` itself) given to `uid`.
bool give_tree(const fs::path& dir, std::uint32_t uid) {
    bool ok = give(dir, uid);
    // The call stands before `&& ok`, so a failure does not stop the remaining entries from being
    // given. The iterator lists links to folders without entering them, so nothing outside `dir`
    // changes owner.
    for (const auto& e : fs::recursive_directory_iterator(dir))
        ok = give(e.path(), uid) && ok;
    return ok;
}

// Binding is what creates the socket's entry in the file system, and closing the descriptor leaves
// that entry behind, so no listener has to stay alive during the walk.
bool make_socket(const fs::path& p) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string text = p.string();
    if (fd < 0 || text.size() >= sizeof address.sun_path)
        return false;
    // `copy` writes no terminating zero. The zeroed address supplies it, which is why the length
    // check above also refuses a path that would fill the array completely.
    text.copy(address.sun_path, text.size());
    const bool ok = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

// Sets the last write of `p` itself back to 2020, which makes its status change now.
bool write_time_2020(const fs::path& p) {
    // Sets both access and write time. The status change time cannot be set this way: the kernel
    // stamps it with the present moment, which is what the age cases rely on.
    const timespec times[2] = {{1577836800, 0}, {1577836800, 0}};
    return ::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

// Looks at the entry without following it, so a link counts as there even when its target is
// missing. A lookup that fails reads as not there.
bool there(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

// Takes the identity and the mount from the opened folder, so call it once the folder is in its
// final place. A cut of 0 is passed when a case sets no age limit.
junk::Pin pin_of(const fs::path& folder, std::int64_t files_before) {
    const junk::OpenPlace place = junk::OpenPlace::open_location(folder);
    EXPECT_TRUE(place.is_open()) << folder;
    return junk::Pin{place.id(), {}, place.mount(), files_before};
}

// The state a case's `build` works on. It borrows the tree, which must outlive it, and collects
// failures in `ok`, so a builder can run to its end and be checked once.
struct Fixture {
    TempTree& tree;
    fs::path loc;
    std::uint32_t owner;
    std::int64_t cut = 0; // the age rule's, when a case sets one
    bool ok = true;       // false: the system refused to make the fixture

    // Everything made so far in the row's folder becomes the row's user's (a status change: done before
    // a cut, it keeps the old old).
    void own() { ok = give_tree(loc, owner) && ok; }
    void give_to(const fs::path& p, std::uint32_t uid) { ok = give(p, uid) && ok; }
    // The age rule's cut after everything made so far in the row's folder.
    void cut_here() {
        // The search starts from the folder itself, because adding or removing an entry changes
        // its status too and it may be later than the entries directly inside it.
        fs::path latest = loc;
        for (const auto& e : fs::recursive_directory_iterator(loc))
            if (status_changed_at(e.path()) > status_changed_at(latest))
                latest = e.path();
        cut = cut_after(latest, tree.root());
    }
};

// Each case builds a fresh tree, measures it, empties it with the same options and compares both
// results with the expected figures, then checks by name what stayed and what went.
TEST(OwnerRule, AUserRowTakesOnlyItsUsersEntries) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "entries of other users can be made only as root";
    // `bytes` and `files` are expected from the measure and from the empty alike. The paths in
    // `stay` and `gone` are relative to the tree's root, so they begin with "loc/".
    struct Case {
        const char* what;
        std::function<void(Fixture&)> build;
        std::uint32_t owner;
        std::int64_t bytes, files;
        std::vector<const char*> stay, gone;
    };
    const Case cases[] = {
        {"the user's own junk, at any depth, is found and emptied",
         [](Fixture& f) {
             f.tree.file("loc/a.bin", 1000);
             f.tree.file("loc/sub/deeper/b.bin", 2000);
             fs::create_directories(f.loc / "empty");
             // The link goes, but adds nothing to the figures: 1000 + 2000 = 3000 bytes in 2
             // files. Folders are not counted as files either.
             f.tree.link("loc/link", "/etc/passwd");
             f.own();
         },
         USER,
         3000,
         2,
         {},
         {"loc/a.bin", "loc/sub", "loc/empty", "loc/link"}},
        {"another user's file beside the user's stays, not counted",
         [](Fixture& f) {
             f.tree.file("loc/mine.bin", 1000);
             f.tree.file("loc/theirs.bin", 4000);
             f.own();
             f.give_to(f.loc / "theirs.bin", OTHER);
         },
         USER,
         1000,
         1,
         {"loc/theirs.bin"},
         {"loc/mine.bin"}},
        {"root's file in the user's folder stays: being root grants nothing",
         [](Fixture& f) {
             f.tree.file("loc/mine.bin", 1000);
             // The file sits one level down, so the owner is checked below the top as well, and
             // "sub" cannot be removed while it holds this file.
             f.tree.file("loc/sub/roots.bin", 4000);
             f.own();
             f.give_to(f.loc / "sub/roots.bin", 0);
         },
         USER,
         1000,
         1,
         {"loc/sub/roots.bin"},
         {"loc/mine.bin"}},
        {"another user's folder is not entered, though it holds the user's file",
         [](Fixture& f) {
             f.tree.file("loc/theirs/mine.bin", 2000);
             f.tree.file("loc/theirs/deep/mine.bin", 2000);
             f.own();
             // Only the folder changes hands; the two files in it still belong to the user. Their
             // 4000 bytes must stay out of the figures because the walk stops at the folder.
             f.give_to(f.loc / "theirs", OTHER);
         },
         USER,
         0,
         0,
         {"loc/theirs/mine.bin", "loc/theirs/deep/mine.bin"},
         {}},
        {"another user's link stays; the user's goes",
         [](Fixture& f) {
             // Both links point to the same file, so the owner of the link itself is the only
             // difference that can decide which one goes.
             f.tree.link("loc/mine", "/etc/passwd");
             f.tree.link("loc/theirs", "/etc/passwd");
             f.own();
             f.give_to(f.loc / "theirs", OTHER);
         },
         USER,
         0,
         0,
         {"loc/theirs"},
         {"loc/mine"}},
        {"sockets and pipes stay, the user's own too",
         [](Fixture& f) {
             f.ok = make_socket(f.loc / "sock") && ::mkfifo((f.loc / "fifo").c_str(), 0600) == 0;
             f.tree.file("loc/a.bin", 100);
             f.own();
         },
         USER,
         100,
         1,
         {"loc/sock", "loc/fifo"},
         {"loc/a.bin"}},
        {"root's own row takes root's entries and no user's",
         [](Fixture& f) {
             // The test runs as root, so new entries are root's already and no `own` is needed.
             // The 500 bytes in users_dir are root's too, yet stay, because the folder around them
             // is the user's: 1000 is all that counts.
             f.tree.file("loc/roots.bin", 1000);
             f.tree.file("loc/users_dir/roots.bin", 500);
             f.give_to(f.tree.file("loc/users.bin", 3000), USER);
             f.give_to(f.loc / "users_dir", USER);
         },
         0,
         1000,
         1,
         {"loc/users.bin", "loc/users_dir/roots.bin"},
         {"loc/roots.bin"}},
        {"a wide folder of two owners, whose listing a clean shares between threads",
         [](Fixture& f) {
             for (int i = 0; i < 1200; ++i)
                 f.tree.file("loc/f" + std::to_string(i), 10);
             f.own();
             // Every odd number goes to the other user, which leaves the 600 even ones, f0 to
             // f1198, at 10 bytes each: 6000. Neighbouring names have different owners, so a wrong
             // share or a double count would show in the totals.
             for (int i = 1; i < 1200; i += 2)
                 f.give_to(f.loc / ("f" + std::to_string(i)), OTHER);
         },
         USER,
         6000,
         600,
         {"loc/f1", "loc/f1199"},
         {"loc/f0", "loc/f1198"}},
        {"a young file by its status change stays, though last written in 2020",
         [](Fixture& f) {
             const fs::path old = f.tree.file("loc/old.bin", 1000);
             f.own();
             // Setting the write time is itself a status change, so it has to come before the cut
             // for old.bin to count as old.
             f.ok = write_time_2020(old) && f.ok;
             f.cut_here();
             const fs::path unpacked = f.tree.file("loc/unpacked.bin", 3000);
             f.give_to(unpacked, USER);
             // Both files now claim to be written in 2020. Only the status change, made after the
             // cut, tells this one from old.bin, so a rule that looked at the write time alone
             // would take all 4000 bytes.
             f.ok = write_time_2020(unpacked) && f.ok;
         },
         USER,
         1000,
         1,
         {"loc/unpacked.bin"},
         {"loc/old.bin"}},
        {"a folder changed after the cut stays, empty, when its old files go",
         [](Fixture& f) {
             f.tree.file("loc/new_dir/old.bin", 1000);
             f.tree.file("loc/old_dir/old.bin", 2000);
             f.own();
             f.cut_here();
             // Touches the folder but not the file in it, so old.bin is still old and both files
             // go, 1000 + 2000. old_dir must go as well, although removing its file changes its
             // status: its age has to be the one from before the emptying.
             f.ok = write_time_2020(f.loc / "new_dir"); // its status changes now
         },
         USER,
         3000,
         2,
         {"loc/new_dir"},
         {"loc/new_dir/old.bin", "loc/old_dir"}},
        {"a link and a socket made after the cut stay",
         [](Fixture& f) {
             f.tree.file("loc/old.bin", 1000);
             f.own();
             f.cut_here();
             f.tree.link("loc/young_link", "/etc/passwd");
             f.ok = make_socket(f.loc / "sock") && f.ok;
             // Comes after the cut, as it must: giving an entry away is a status change too, and
             // the entries need the user as owner so that their owner is not what keeps them.
             f.give_to(f.loc / "young_link", USER);
             f.give_to(f.loc / "sock", USER);
         },
         USER,
         1000,
         1,
         {"loc/young_link", "loc/sock"},
         {"loc/old.bin"}},
    };
    // Up to four threads, so that the wide case can be shared out on any machine. The 0 after the
    // loop puts the default back for later tests.
    junk::race_hook::set_max_threads(4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempTree tree;
        Fixture f{tree, tree.dir("loc"), c.owner};
        c.build(f);
        ASSERT_TRUE(f.ok) << "the system refused to make the fixture";
        // The pin is taken only after the case is built, when the folder's identity and the cut
        // are final. The same options serve all three walks, so their results can be compared.
        const junk::WalkOptions options{.pin = pin_of(f.loc, f.cut), .owner = c.owner};
        const junk::WalkResult measured = junk::measure_folder(f.loc, options);
        // Must follow the measure, since it removes what the measure counts.
        const junk::WalkResult emptied = junk::empty_folder(f.loc, options);
        EXPECT_EQ(measured.bytes, c.bytes);
        EXPECT_EQ(measured.files, c.files);
        EXPECT_EQ(emptied.bytes, measured.bytes) << "the empty frees what the measure counted";
        EXPECT_EQ(emptied.files, measured.files);
        EXPECT_EQ(emptied.kept_files, 0) << "what the rules leave is not kept";
        for (const char* rel : c.stay)
            EXPECT_TRUE(there(tree / rel)) << rel;
        for (const char* rel : c.gone)
            EXPECT_FALSE(there(tree / rel)) << rel;
        // A second measure finds nothing, even where files are left: the 4000 bytes of theirs.bin,
        // for example, are still on disk but are not the row's to count.
        EXPECT_EQ(junk::measure_folder(f.loc, options).bytes, 0);
    }
    junk::race_hook::set_max_threads(0);
}

// The user's folder, listed, is swapped for another user's before the walk enters it: the walk judges
// the folder it opened, not the one it listed, and leaves it whole.
TEST(OwnerRule, AFolderSwappedForAnotherUsersAfterTheListingIsLeftWhole) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "entries of other users can be made only as root";
    TempTree tree;
    const fs::path loc = tree.dir("loc");
    // The sizes differ, 1000 against 7000, so a wrong total would tell which folder was emptied.
    tree.file("loc/sub/mine.bin", 1000);
    tree.file("swap/theirs.bin", 7000);
    ASSERT_TRUE(give_tree(loc, USER));
    ASSERT_TRUE(give_tree(tree / "swap", OTHER));
    struct Swap {
        fs::path loc, swap;
        bool done = false;
    } swap{loc, tree / "swap"};
    // The hook is a plain function without captures, so it reaches the paths and the `done` flag
    // through the context pointer.
    junk::race_hook::set_hook(
        [](junk::race_hook::Point point, int, const char* name, void* context) {
            auto* s = static_cast<Swap*>(context);
            // Acts only on the step into "sub" and only once; after the swap the name exists
            // again, and a second run would try to move folders that have already gone.
            if (point != junk::race_hook::Point::descend || std::string(name) != "sub" || s->done)
                return;
            s->done = true;
            // The order matters: a rename cannot replace a folder that still has entries, so the
            // listed one has to be out of the way first.
            fs::rename(s->loc / "sub", s->loc / "listed");
            fs::rename(s->swap, s->loc / "sub");
        },
        &swap);
    const junk::WalkResult emptied = junk::empty_folder(loc, {.owner = USER});
    // Taken off before the first ASSERT, which may leave the function while the hook still points
    // at the local `swap`.
    junk::race_hook::set_hook(nullptr, nullptr);
    ASSERT_TRUE(swap.done);
    EXPECT_EQ(emptied.bytes, 0);
    EXPECT_TRUE(there(loc / "sub/theirs.bin"));
    EXPECT_TRUE(there(loc / "listed/mine.bin")) << "renamed away after the listing: the next clean's";
}

} // namespace

namespace {

// The kernel writes the id with dashes, but systemd's %b and its private folder names use the
// plain hexadecimal digits, so the dashes are removed to make the two match.
std::string boot_id() {
    std::ifstream in("/proc/sys/kernel/random/boot_id");
    std::string id;
    std::getline(in, id);
    std::erase(id, '-');
    return id;
}

// The user row as a user meets it: TMPDIR in /tmp, the user the program runs as. In a child with a /tmp
// and a tmpfiles.d of its own: the administrator's file masks the distribution's of the same name and
// brings the rules the case needs. Gives "measured=… freed=…" and what is left.
std::string user_temp_in_shared_tmp(const std::string& tmpdir) {
    const auto got = in_child_text([&]() -> std::string {
        // The private mount namespace comes first, so that the new /tmp and /etc/tmpfiles.d are
        // seen by this child alone. Mode 1777 gives the usual shared /tmp, where anyone may create
        // entries.
        if (!enter_private_mounts() || ::mount("tmpfs", "/tmp", "tmpfs", 0, "mode=1777") != 0 ||
            ::mount("tmpfs", "/etc/tmpfiles.d", "tmpfs", 0, "mode=755") != 0)
            return "cannot";
        std::ofstream("/etc/tmpfiles.d/systemd-tmp.conf").flush();
        // In tmpfiles.d, `x` keeps a path with all its contents, while `X` keeps only the path
        // itself. So held-1/a.bin stays, but inner.bin may go from "kept itself" although the
        // folder stays. The quotes are needed for the space in the name.
        std::ofstream("/etc/tmpfiles.d/local.conf") << "# a service's private /tmp\n"
                                                    << "x /tmp/systemd-private-%b-*\n"
                                                    << "X \"/tmp/kept itself\"\n"
                                                    << "x /tmp/mine/held-*\n"
                                                    << "X \"/tmp/mine/kept itself\"\n";
        // Carries the present boot's id and so matches the %b rule; the folder with 0000 in its
        // name stands for an earlier boot and does not.
        const std::string mine = "/tmp/systemd-private-" + boot_id() + "-demo.service-a1b2c3";
        for (const auto& [path, size] : std::vector<std::pair<std::string, std::int64_t>>{
                 {"/tmp/top.bin", 1000},
                 {"/tmp/mine/sub/junk.bin", 4000},
                 {"/tmp/.X11-unix/X0.lock", 100},
                 {"/tmp/.ICE-unix/1234.lock", 100},
                 {mine + "/tmp/cache.bin", 2000},
                 {"/tmp/systemd-private-0000-demo.service-old/x.bin", 300},
                 {"/tmp/kept itself/inner.bin", 700},
                 {"/tmp/mine/held-1/a.bin", 800},
                 {"/tmp/mine/kept itself/inner.bin", 600},
                 {"/tmp/theirs.bin", 500}})
            write_full(path, static_cast<std::uintmax_t>(size));
        if (!make_socket("/tmp/.X11-unix/X0"))
            return "cannot";
        // An X server the user started made the socket folder, so it is the user's own.
        for (const auto& e : fs::recursive_directory_iterator("/tmp"))
            if (!give(e.path(), e.path() == "/tmp/theirs.bin" ? OTHER : USER))
                return "cannot";
        for (const char* name : {"TEMP", "TMP", "WINDIR", "LOCALAPPDATA", "APPDATA", "XDG_CACHE_HOME"})
            ::unsetenv(name);
        ::setenv("TMPDIR", tmpdir.c_str(), 1);
        ::setenv("HOME", "/nonexistent", 1);
        // Groups go first and the user id last, because a process that has given up root may no
        // longer change its groups. All of it waits until the mounts and changes of owner, which
        // need root, are done.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(USER, USER, USER) != 0 || ::setresuid(USER, USER, USER) != 0)
            return "cannot";
        const junk::Row* row = nullptr;
        for (const junk::Row& r : junk::rows())
            if (r.key == "user_temp")
                row = &r;
        junk::RowRun run;
        // The first run keeps the default action and only measures; the same object is then
        // switched to emptying, so nothing but the action differs between the two.
        const junk::RowOutcome measured = junk::run_row(*row, run);
        run.action = junk::RowAction::empty;
        const junk::RowOutcome emptied = junk::run_row(*row, run);
        std::string left;
        // Drops the leading "/tmp" from each path and puts a space before it, so an entry reads "
        // /mine/sub". The test searches for names in this form.
        for (const auto& e : fs::recursive_directory_iterator("/tmp"))
            left += " " + e.path().string().substr(4);
        return std::string(junk::state_name(measured.state)) + " measured=" + std::to_string(measured.bytes) +
               " freed=" + std::to_string(emptied.bytes) + " left:" + left;
    });
    return got.value_or("the child failed");
}

// Each case points TMPDIR at another folder of the same made-up /tmp, and a new child builds that
// /tmp afresh each time, so no case sees what an earlier one removed.
TEST(OwnerRule, AUserTempInTheSharedTmpLeavesWhatTheSystemKeepsThere) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "the fixture's /tmp of other owners needs root";
    struct Case {
        std::string tmpdir;
        std::vector<std::string> gone, stay;
        std::string head;
    };
    const std::string mine = "systemd-private-" + boot_id() + "-demo.service-a1b2c3";
    // For /tmp/mine, 4000 from sub/junk.bin and 600 from "kept itself/inner.bin" make the 4600.
    // The 800 bytes in held-1 are kept by the `x` rule and appear in neither figure.
    const Case cases[] = {
        {"/tmp/mine",
         {"mine/sub", "mine/kept itself/inner.bin"},
         {"top.bin", ".X11-unix/X0", mine + "/tmp/cache.bin", "mine/held-1/a.bin", "mine/kept itself"},
         "found measured=4600 freed=4600"},
        // /tmp itself is every user's and every service's: no row's folder, whatever the rules keep there.
        {"/tmp",
         {},
         {"top.bin", "mine/sub/junk.bin", "systemd-private-0000-demo.service-old", "kept itself/inner.bin",
          ".X11-unix/X0", ".X11-unix/X0.lock", ".ICE-unix/1234.lock", mine + "/tmp/cache.bin", "theirs.bin"},
         "refused measured=0 freed=0"},
        // A service's private /tmp, which the rules keep whole: the row inside it takes nothing.
        {"/tmp/" + mine + "/tmp", {}, {mine + "/tmp/cache.bin", "top.bin"}, "refused measured=0 freed=0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tmpdir);
        const std::string got = user_temp_in_shared_tmp(c.tmpdir);
        // Checked before anything is parsed, since this answer has no " left:" part. The skip ends
        // the whole test, not just this case.
        if (got == "cannot")
            GTEST_SKIP() << "no private mount namespace with a /tmp of its own here";
        EXPECT_TRUE(got.starts_with(c.head)) << got;
        // The 6 is the length of " left:". The added space closes the last entry, so every name
        // stands between spaces and is matched whole: "mine/kept itself" is not found merely
        // because "mine/kept itself/inner.bin" is listed.
        const std::string left = got.substr(got.find(" left:") + 6) + " ";
        for (const std::string& rel : c.gone)
            EXPECT_EQ(left.find(" /" + rel + " "), std::string::npos) << rel << " in" << left;
        for (const std::string& rel : c.stay)
            EXPECT_NE(left.find(" /" + rel + " "), std::string::npos) << rel << " not in" << left;
    }
}

} // namespace
