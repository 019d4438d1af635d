// Places judged by what they are: the attacks on the rows' environment, run as the program runs its
// rows (locations resolved once per process, so each case runs in a child), in a mount namespace of
// its own with a tmpfs for the rows. Each case names what must survive.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/mount.h>
#include <sys/statfs.h>
#include <unistd.h>

#include "child_process.h"
#include "locations.h"
#include "operations.h"
#include "row_outcome.h"
#include "rows.h"
#include "temp_tree.h"

namespace fs = std::filesystem;

namespace {

// A row measured through the one road, with the scan's book.
std::int64_t measure_row(const junk::Row& row, junk::NameBook* book) {
    // The action stays at its default here, while the clean sets it to empty. The caller hands the
    // same book to each row of one scan, so a file with names in two rows can be recognised and
    // counted once.
    junk::RowRun run;
    run.names = book;
    return junk::run_row(row, run).bytes;
}

constexpr std::int64_t KIB = 1024;

// Space is measured from the file system itself, so it checks what the rows report independently.
// It counts whole blocks: with 4 KiB blocks a 3000-byte file takes 4096.
std::int64_t used_bytes(const fs::path& mount) {
    struct statfs s {};
    // A failed statfs gives -1, which no real usage can be.
    if (::statfs(mount.c_str(), &s) != 0)
        return -1;
    return static_cast<std::int64_t>(s.f_blocks - s.f_bfree) * static_cast<std::int64_t>(s.f_bsize);
}

// Makes the target folder if needed and shows `from` there as well. Without MS_REC, mounts below
// `from` are not carried along. False means a mount call failed; a folder that cannot be created
// throws instead.
bool bind(const fs::path& from, const fs::path& to, bool read_only = false) {
    fs::create_directories(to);
    if (::mount(from.c_str(), to.c_str(), nullptr, MS_BIND, nullptr) != 0)
        return false;
    // The read-only flag does not take effect in the plain bind call, so a second remount of the
    // bind sets it. Only this view becomes read-only; the source stays writable under its own
    // path.
    return !read_only || ::mount(nullptr, to.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

// A tmpfs over `where`, standing in for the real folder in this mount namespace only.
bool stand_in(const fs::path& where) {
    // A folder this system lacks gives false before anything is mounted, and the case is then
    // skipped. After success the path is an empty tmpfs, so fixture files must be written after
    // this call, or they would land in the real folder.
    return fs::is_directory(where) && ::mount("tmpfs", where.c_str(), "tmpfs", 0, "size=4m") == 0;
}

// The acting user's home as the password database records it, asked in the child: in a user
// namespace of its own the test runs as its root.
std::string password_home() {
    // No entry, or an entry without a folder, becomes an empty string, which the case using the
    // home checks for. The result is a copy, because getpwuid reuses its own buffer.
    const passwd* entry = ::getpwuid(::geteuid());
    return entry && entry->pw_dir ? entry->pw_dir : "";
}

// A case's path: "~/…" in that home, an absolute one as it is, else in the rows' tmpfs.
fs::path where(const fs::path& disk, const std::string& value) {
    // "~/.cache/t" loses its first two characters and is joined to the home, giving ".cache/t"
    // below it.
    if (value.starts_with("~/"))
        return fs::path(password_home()) / value.substr(2);
    // Joining an absolute path with operator/ drops the left side, so "/var/log" stays "/var/log"
    // while "t" becomes a folder of the tmpfs.
    return disk / value;
}

// A folder of /etc holding a file directly, and that file: what a bind mount of a folder inside a
// system tree shows.
const std::pair<std::string, std::string>& etc_folder() {
    // Searched once and kept until the program ends. The case table stores a c_str() of the second
    // string, which stays valid only because this pair is never destroyed or changed.
    static const std::pair<std::string, std::string> found = [] {
        std::error_code ec;
        for (const auto& dir : fs::directory_iterator("/etc", ec)) {
            // is_directory follows symlinks, so links are ruled out separately; one could lead out
            // of /etc, and the bind would then show some other tree.
            if (!dir.is_directory(ec) || dir.is_symlink(ec))
                continue;
            for (const auto& file : fs::directory_iterator(dir.path(), ec))
                if (file.is_regular_file(ec) && !file.is_symlink(ec))
                    return std::pair(dir.path().string(), file.path().string());
        }
        // Two empty strings mean that no folder fits. The case's setup tests the first one and
        // reports that it cannot run.
        return std::pair(std::string(), std::string());
    }();
    return found;
}

// The parent makes both folders; the child then mounts its tmpfs over `disk`, so what is written
// there is seen in the child's mounts only.
struct Fixture {
    fs::path disk; // a tmpfs of the child's own
    fs::path home; // HOME, outside it
};

// One scenario, applied in a fixed order: environment, files, setup, scan, between, clean, then
// the check of what must stay. Empty functions are skipped.
struct AttackCase {
    const char* what;
    std::vector<std::pair<const char*, const char*>> env; // values as `where` reads them
    // Paths below the tmpfs, joined directly and not read by `where`, with sizes in bytes. They
    // are written before setup, so setup can link or bind them; files for a folder that setup
    // mounts over have to be written by setup itself.
    std::vector<std::pair<const char*, std::int64_t>> files;
    std::function<bool(const Fixture&)> setup;   // before the program starts; false: cannot here
    std::function<void(const Fixture&)> between; // after the scan, before the clean
    // The whole text run_rows returns. Sizes, states, freed and moved hold one entry per summary
    // row in the order of rows(); disk is the drop in used bytes of the tmpfs.
    const char* expected;
    std::vector<const char*> must_stay; // as `where` reads them
};

std::string run_rows(const AttackCase& c, const Fixture& f) {
    // The private namespace must come first: the tmpfs, and whatever a case mounts later, would
    // otherwise show up in the parent's system.
    if (!enter_private_mounts() || ::mount("tmpfs", f.disk.c_str(), "tmpfs", 0, "size=16m") != 0)
        return "cannot";
    // The variables of the machine running the test must not leak in. A row whose variable a case
    // leaves unset then has no real folder to find.
    for (const char* name : {"TMPDIR", "TEMP", "TMP", "WINDIR", "LOCALAPPDATA", "APPDATA"})
        ::unsetenv(name);
    ::setenv("HOME", f.home.c_str(), 1);
    // This has to be done before the first call that looks up a row's place, since the locations
    // are resolved once and later changes to the environment would not be seen.
    for (const auto& [name, value] : c.env)
        ::setenv(name, where(f.disk, value).c_str(), 1);
    for (const auto& [name, size] : c.files)
        write_full(f.disk / name, static_cast<std::uintmax_t>(size));
    if (c.setup && !c.setup(f))
        return "no stand-in";
    // The summary card's rows are told one by one; the other places must take nothing in these fixtures.
    std::string sizes, states, freed, moved, others;
    junk::NameBook book;
    // The scan. It also fixes the places, so whatever `between` changes afterwards is a change
    // behind the program's back.
    for (const junk::Row& item : junk::rows()) {
        const std::int64_t size = measure_row(item, &book);
        if (item.card != junk::RowCard::summary) {
            // A figure from a row outside the summary card adds text that no expected string
            // contains, so the comparison fails and names the row.
            if (size != 0)
                others += " other " + std::string(item.id) + "=" + std::to_string(size);
            continue;
        }
        sizes += (sizes.empty() ? "" : ",") + std::to_string(size);
        // The enum value indexes the four letters, so their order must follow PlaceState. Below, r
        // appears where TEMP must not be used, m for rows whose variable is unset, and s when
        // Recent is the same folder as TEMP.
        states.push_back("fmrs"[static_cast<int>(junk::place_of(item.key).state)]);
    }
    if (c.between)
        c.between(f);
    // Taken after `between`, so files it adds or moves do not count as space won by the clean.
    const std::int64_t before = used_bytes(f.disk);
    for (const junk::Row& item : junk::rows()) {
        // Each row gets a fresh run without a name book. A hard-linked file is credited to the row
        // that removes its last name, so the order of the rows decides which figure it lands in.
        junk::RowRun run;
        run.action = junk::RowAction::empty;
        const junk::RowOutcome outcome = junk::run_row(item, run);
        if (item.card != junk::RowCard::summary) {
            if (outcome.bytes != 0)
                others += " other " + std::string(item.id) + " freed " + std::to_string(outcome.bytes);
            continue;
        }
        freed += (freed.empty() ? "" : ",") + std::to_string(outcome.bytes);
        // A 1 marks a row that found its folder was no longer the one scanned. Such rows free 0 in
        // the cases below.
        moved.push_back(outcome.state == junk::RowState::moved ? '1' : '0');
    }
    std::string result = "sizes=" + sizes + " states=" + states + " freed=" + freed + " moved=" + moved +
                         " disk=" + std::to_string(before - used_bytes(f.disk)) + others;
    // Checked here in the child, because the mounts these paths lead through do not exist for the
    // parent.
    for (const char* stay : c.must_stay) {
        const fs::path p = where(f.disk, stay);
        std::error_code ec;
        // symlink_status looks at the name itself, so a link counts as present even if its target
        // is gone.
        if (!fs::exists(fs::symlink_status(p, ec)))
            result += " lost " + std::string(stay);
    }
    return result;
}

// Each case is one scenario whose complete result text is compared, so an unexpected size, state,
// move or loss in whichever row fails it.
TEST(Identity, AttacksOnTheRowsAreRefused) {
    // Of the seven positions, the first is TEMP, the fifth the thumbnails and the seventh Recent.
    // With Recent bound to a folder inside TEMP, 40 KiB of junk gives 40960 in the first, the 4
    // KiB link gives 4096 in the seventh and not in TEMP too, and disk is their sum, 45056.
    const AttackCase cases[] = {
        {"TEMP a read-only bind mount of /etc",
         {{"TEMP", "etc"}},
         {},
         [](const Fixture& f) { return bind("/etc", f.disk / "etc", true); },
         {},
         "sizes=0,0,0,0,0,0,0 states=rmmmmmm freed=0,0,0,0,0,0,0 moved=0000000 disk=0",
         {"/etc/passwd"}},
        {"TEMP a bind mount of the home folder",
         {{"TEMP", "t"}},
         {},
         [](const Fixture& f) {
             // Written before the bind, in the folder HOME names; the check later looks for it
             // through the bind as t/canary.
             write_full(f.home / "canary", 4 * KIB);
             return bind(f.home, f.disk / "t");
         },
         {},
         "sizes=0,0,0,0,0,0,0 states=rmmmmmm freed=0,0,0,0,0,0,0 moved=0000000 disk=0",
         {"t/canary"}},
        {"Recent a bind mount of a folder inside TEMP",
         {{"TEMP", "t"}, {"APPDATA", "a"}},
         {{"t/junk", 40 * KIB}, {"t/inner/r.lnk", 4 * KIB}},
         [](const Fixture& f) { return bind(f.disk / "t/inner", f.disk / "a/Microsoft/Windows/Recent"); },
         {},
         "sizes=40960,0,0,0,0,0,4096 states=fmmmmmf freed=40960,0,0,0,0,0,4096 moved=0000000 disk=45056",
         {"t/inner"}},
        {"TEMP and Recent one folder by a bind mount",
         {{"TEMP", "t"}, {"APPDATA", "a"}},
         {{"t/junk", 8 * KIB}},
         [](const Fixture& f) { return bind(f.disk / "t", f.disk / "a/Microsoft/Windows/Recent"); },
         {},
         "sizes=8192,0,0,0,0,0,0 states=fmmmmms freed=8192,0,0,0,0,0,0 moved=0000000 disk=8192",
         {"t"}},
        {"a file with names in two rows counts once in the scan and once in the clean",
         {{"TEMP", "t"}, {"APPDATA", "a"}},
         {{"t/small", 3000}, {"t/big", 100 * KIB}},
         [](const Fixture& f) {
             fs::create_directories(f.disk / "a/Microsoft/Windows/Recent");
             // The 100 KiB file now has two names. TEMP comes first and reports only the 3000
             // bytes of `small`; Recent reports 102400. The disk figure is 106496, which is 102400
             // plus the 4096 that `small` occupies.
             fs::create_hard_link(f.disk / "t/big", f.disk / "a/Microsoft/Windows/Recent/big.lnk");
             return true;
         },
         {},
         "sizes=3000,0,0,0,0,0,102400 states=fmmmmmf freed=3000,0,0,0,0,0,102400 moved=0000000 disk=106496",
         {}},
        {"a folder renamed into TEMP's place after start",
         {{"TEMP", "t"}},
         {{"t/junk", 8 * KIB}, {"victim/canary", 4 * KIB}},
         {},
         [](const Fixture& f) {
             // The old folder has to leave first, since a rename onto a folder that is not empty
             // fails. The path then exists as before but leads to a different folder, and neither
             // folder may lose its file.
             fs::rename(f.disk / "t", f.disk / "t.old");
             fs::rename(f.disk / "victim", f.disk / "t");
         },
         "sizes=8192,0,0,0,0,0,0 states=fmmmmmm freed=0,0,0,0,0,0,0 moved=1000000 disk=0",
         {"t/canary", "t.old/junk"}},
        {"TEMP renamed away after start",
         {{"TEMP", "t"}},
         {{"t/junk", 8 * KIB}},
         {},
         [](const Fixture& f) { fs::rename(f.disk / "t", f.disk / "t.old"); },
         "sizes=8192,0,0,0,0,0,0 states=fmmmmmm freed=0,0,0,0,0,0,0 moved=1000000 disk=0",
         {"t.old/junk"}},
        {"the thumbnail folder replaced after start",
         {{"LOCALAPPDATA", "l"}},
         {{"l/Microsoft/Windows/Explorer/thumbcache_32.db", 8 * KIB}, {"victim/thumbcache_32.db", 4 * KIB}},
         {},
         [](const Fixture& f) {
             const fs::path explorer = f.disk / "l/Microsoft/Windows/Explorer";
             // Both folders hold a file of the same name, so neither the path nor the file name
             // gives the swap away; only the identity of the folder does.
             fs::rename(explorer, f.disk / "explorer.old");
             fs::rename(f.disk / "victim", explorer);
         },
         "sizes=0,0,0,0,8192,0,0 states=mmmmfmm freed=0,0,0,0,0,0,0 moved=0000100 disk=0",
         {"l/Microsoft/Windows/Explorer/thumbcache_32.db", "explorer.old/thumbcache_32.db"}},
        {"TEMP another user's home",
         {{"TEMP", "/home/other/tmp"}},
         {},
         [](const Fixture&) {
             if (!stand_in("/home"))
                 return false;
             write_full("/home/other/tmp/canary", 4 * KIB);
             return true;
         },
         {},
         "sizes=0,0,0,0,0,0,0 states=rmmmmmm freed=0,0,0,0,0,0,0 moved=0000000 disk=0",
         {"/home/other/tmp/canary"}},
        {"TEMP in a second mount of the whole file system holding the homes: judged where it was mounted first",
         {{"TEMP", "h/other/tmp"}},
         {},
         [](const Fixture& f) {
             if (!stand_in("/home"))
                 return false;
             write_full("/home/other/tmp/canary", 4 * KIB);
             // The same tmpfs is now mounted twice, and h/other/tmp is the very folder
             // /home/other/tmp. Reaching it through the innocent-looking path must not change the
             // verdict.
             return bind("/home", f.disk / "h");
         },
         {},
         "sizes=0,0,0,0,0,0,0 states=rmmmmmm freed=0,0,0,0,0,0,0 moved=0000000 disk=0",
         {"/home/other/tmp/canary"}},
        {"TEMP /var/log",
         {{"TEMP", "/var/log"}},
         {},
         [](const Fixture&) {
             if (!stand_in("/var/log"))
                 return false;
             write_full("/var/log/canary", 4 * KIB);
             return true;
         },
         {},
         "sizes=0,0,0,0,0,0,0 states=rmmmmmm freed=0,0,0,0,0,0,0 moved=0000000 disk=0",
         {"/var/log/canary"}},
        {"TEMP a folder in /mnt",
         {{"TEMP", "/mnt/disk"}},
         {},
         [](const Fixture&) {
             if (!stand_in("/mnt"))
                 return false;
             // TEMP is a folder below /mnt here, not the mount itself, and is still expected to be
             // refused.
             write_full("/mnt/disk/canary", 4 * KIB);
             return true;
         },
         {},
         "sizes=0,0,0,0,0,0,0 states=rmmmmmm freed=0,0,0,0,0,0,0 moved=0000000 disk=0",
         {"/mnt/disk/canary"}},
        {"TEMP a read-only bind mount of a folder inside /etc: judged as that folder",
         {{"TEMP", "e"}},
         {},
         [](const Fixture& f) {
             // This binds a real folder of the system, so it is made read-only: files cannot be
             // removed through this view. An empty search result makes the case skip.
             return !etc_folder().first.empty() && bind(fs::path(etc_folder().first), f.disk / "e", true);
         },
         {},
         "sizes=0,0,0,0,0,0,0 states=rmmmmmm freed=0,0,0,0,0,0,0 moved=0000000 disk=0",
         {etc_folder().second.c_str()}},
        {"TEMP a bind mount of a folder no mount shows",
         {{"TEMP", "b"}},
         {},
         [](const Fixture& f) {
             // The tmpfs holding the source is taken away from under the bind.
             const fs::path hidden = f.disk / "hidden";
             fs::create_directories(hidden);
             if (::mount("tmpfs", hidden.c_str(), "tmpfs", 0, "size=1m") != 0)
                 return false;
             write_full(hidden / "inner/canary", 4 * KIB);
             // The bind must be made while the source is still reachable. It keeps the tmpfs alive
             // after the detach, so the files can be read at b although no mount shows the folder
             // above them.
             return bind(hidden / "inner", f.disk / "b") && ::umount2(hidden.c_str(), MNT_DETACH) == 0;
         },
         {},
         "sizes=0,0,0,0,0,0,0 states=rmmmmmm freed=0,0,0,0,0,0,0 moved=0000000 disk=0",
         {"b/canary"}},
        {"a tmpfs at TEMP's path mounted anew after start: another object with the same numbers",
         {{"TEMP", "t"}},
         {},
         [](const Fixture& f) {
             fs::create_directories(f.disk / "t");
             if (::mount("tmpfs", (f.disk / "t").c_str(), "tmpfs", 0, "size=1m") != 0)
                 return false;
             write_full(f.disk / "t/junk", 8 * KIB);
             return true;
         },
         [](const Fixture& f) {
             const fs::path t = f.disk / "t";
             // The fresh tmpfs takes the same path, and as the case's name says its numbers can
             // match the old one, so comparing those is not enough. If a mount call fails, no
             // canary is written and the result reports it as lost.
             if (::umount2(t.c_str(), MNT_DETACH) != 0 || ::mount("tmpfs", t.c_str(), "tmpfs", 0, "size=1m") != 0)
                 return;
             write_full(t / "canary", 4 * KIB);
         },
         "sizes=8192,0,0,0,0,0,0 states=fmmmmmm freed=0,0,0,0,0,0,0 moved=1000000 disk=0",
         {"t/canary"}},
        // The open folders: each stand-in is a tmpfs of its own, so the disk of the rows' tmpfs does not
        // see what went (disk=0); the clean's figure counts only files whose last name it removed.
        {"TEMP in /var/tmp",
         {{"TEMP", "/var/tmp/x"}},
         {},
         [](const Fixture&) {
             if (!stand_in("/var/tmp"))
                 return false;
             // The 8 KiB appear as 8192 in both sizes and freed, and the folder x itself has to
             // remain after being emptied.
             write_full("/var/tmp/x/junk", 8 * KIB);
             return true;
         },
         {},
         "sizes=8192,0,0,0,0,0,0 states=fmmmmmm freed=8192,0,0,0,0,0,0 moved=0000000 disk=0",
         {"/var/tmp/x"}},
        {"TEMP a folder in the home the password database names",
         {{"TEMP", "~/.cache/t"}},
         {},
         [](const Fixture&) {
             if (password_home().empty() || password_home() == "/" || !stand_in(password_home()))
                 return false;
             write_full(password_home() + "/.cache/t/junk", 8 * KIB);
             // Lies in the home but outside TEMP, to show that only the folder TEMP names is
             // emptied.
             write_full(password_home() + "/keep", 4 * KIB);
             return true;
         },
         {},
         "sizes=8192,0,0,0,0,0,0 states=fmmmmmm freed=8192,0,0,0,0,0,0 moved=0000000 disk=0",
         {"~/keep"}},
        {"TMPDIR alone",
         {{"TMPDIR", "t"}},
         {{"t/junk", 8 * KIB}, {"t/sub/more", 4 * KIB}},
         {},
         {},
         "sizes=12288,0,0,0,0,0,0 states=fmmmmmm freed=12288,0,0,0,0,0,0 moved=0000000 disk=12288",
         {"t"}},
        {"TMPDIR before TEMP",
         {{"TMPDIR", "d"}, {"TEMP", "t"}},
         {{"d/junk", 8 * KIB}, {"t/keep", 4 * KIB}},
         {},
         {},
         "sizes=8192,0,0,0,0,0,0 states=fmmmmmm freed=8192,0,0,0,0,0,0 moved=0000000 disk=8192",
         {"t/keep"}},
        {"a thumbnail cache file with a second name in TEMP: the scan and the clean agree",
         {{"TEMP", "t"}, {"LOCALAPPDATA", "l"}},
         {{"l/Microsoft/Windows/Explorer/thumbcache_256.db", 64 * KIB}},
         [](const Fixture& f) {
             fs::create_directories(f.disk / "t");
             // One 64 KiB file with a name in each row. TEMP comes first and reports 0 for its
             // copy; the thumbnail row removes the last name and reports 65536, the same figure as
             // its scan.
             fs::create_hard_link(f.disk / "l/Microsoft/Windows/Explorer/thumbcache_256.db", f.disk / "t/copy.db");
             return true;
         },
         {},
         "sizes=0,0,0,0,65536,0,0 states=fmmmfmm freed=0,0,0,0,65536,0,0 moved=0000000 disk=65536",
         {}},
        {"a plain TEMP is emptied as before",
         {{"TEMP", "t"}},
         {{"t/junk", 8 * KIB}, {"t/sub/more", 4 * KIB}},
         {},
         {},
         "sizes=12288,0,0,0,0,0,0 states=fmmmmmm freed=12288,0,0,0,0,0,0 moved=0000000 disk=12288",
         {"t"}},
    };
    for (const AttackCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempTree tree(open_temp_folder());
        const Fixture f{tree.dir("disk"), tree.dir("home")};
        // A child for each case: its mounts, its environment and its once-resolved locations end
        // with it, so no case affects the next. Only the result text comes back.
        const auto got = in_child_text([&] { return run_rows(c, f); });
        ASSERT_TRUE(got.has_value());
        // Missing rights affect all cases alike, so the first such answer skips the whole test.
        if (*got == "cannot")
            GTEST_SKIP() << "needs root or user namespaces to mount a tmpfs and bind mounts of its own";
        // This depends on a single case's folder, so only that case is passed over and the loop
        // goes on.
        if (*got == "no stand-in") {
            // The folder the case mounts over is not on this system (or the home is "/").
            std::cout << "[  SKIP    ] " << c.what << ": its stand-in cannot be made here\n";
            continue;
        }
        // EXPECT lets the remaining cases run after a mismatch.
        EXPECT_EQ(*got, c.expected);
    }
}

} // namespace

namespace {

// A FUSE view of a folder (bindfs) is served by a program, not by the kernel's own file system: what it
// says of a file vouches for nothing, so a row there is refused, as a network volume is on Windows.
TEST(Identity, AFolderAFuseProgramServesIsRefused) {
    if (::access("/usr/bin/bindfs", X_OK) != 0)
        GTEST_SKIP() << "bindfs is not installed";
    TempTree tree(open_temp_folder());
    const fs::path real = tree.dir("real");
    const fs::path view = tree.dir("view");
    tree.file("real/junk.tmp", 4096);
    const auto got = in_child_text([&]() -> std::string {
        // The view is mounted in the child's own namespace, so the parent and the rest of the
        // system do not see it.
        if (!enter_private_mounts())
            return "cannot";
        const std::string command =
            "/usr/bin/bindfs --no-allow-other '" + real.string() + "' '" + view.string() + "' 2>/dev/null";
        // bindfs returns once the view is mounted and keeps serving it in the background. A
        // non-zero status, for instance without /dev/fuse, leads to a skip, not a failure.
        if (std::system(command.c_str()) != 0)
            return "cannot";
        // The places are resolved from this lookup function instead of the environment: TEMP gives
        // the view and every other name an empty string.
        const junk::Locations l = junk::resolve_safe_locations(
            [&](const char* name) { return std::string(name) == "TEMP" ? view.string() : std::string(); }, {});
        const junk::FolderPlace& place = l.place("user_temp");
        // State and rule are joined, so the test checks not only that the place is refused but
        // also for which reason.
        const std::string answer =
            std::string(place.state == junk::PlaceState::refused ? "refused" : "used") + " " + std::string(place.rule);
        // Done after the answer is built, so the serving program can end with its mount. A failed
        // unmount does not change the result.
        [[maybe_unused]] const int unmounted = std::system(("umount '" + view.string() + "' 2>/dev/null").c_str());
        return answer;
    });
    ASSERT_TRUE(got.has_value());
    if (*got == "cannot")
        GTEST_SKIP() << "needs root and /dev/fuse to mount a FUSE view of its own";
    EXPECT_EQ(*got, "refused share");
    // Checked in the parent through the real folder, which needs no view.
    EXPECT_TRUE(fs::exists(real / "junk.tmp"));
}

} // namespace
