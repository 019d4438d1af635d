// What the engine reports against what really left the disk: each case builds its tree on a
// tmpfs of its own, in a private mount namespace, and compares the figures with the file
// system's own count of used blocks before and after.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statfs.h>
#include <unistd.h>

#include "byte_count.h"
#include "child_process.h"
#include "locations.h"
#include "operations.h"
#include "place/place.h"
#include "row_outcome.h"
#include "rows.h"
#include "temp_tree.h"
#include "walk/race_hook.h"
#include "walk/walk.h"

namespace fs = std::filesystem;

namespace {

// A row measured through the one road, with the scan's book; emptied likewise.
std::int64_t measure_row(const junk::Row& row, junk::NameBook* book) {
    // The action keeps its default here, where `empty_row` sets it to empty. The book belongs to
    // the caller, which must keep it alive for as long as it measures rows with it.
    junk::RowRun run;
    run.names = book;
    return junk::run_row(row, run).bytes;
}

std::int64_t empty_row(const junk::Row& row) {
    junk::RowRun run;
    run.action = junk::RowAction::empty;
    return junk::run_row(row, run).bytes;
}

constexpr std::int64_t KIB = 1024;
constexpr std::int64_t MIB = 1024 * KIB;

// A file of `size` bytes, all written.
void write_file(const fs::path& p, std::int64_t size) {
    write_full(p, static_cast<std::uintmax_t>(size), 'd');
}

// `size` bytes long, with `written` bytes of data at `offset`, the rest a hole.
void write_sparse(const fs::path& p, std::int64_t size, std::int64_t offset, std::int64_t written) {
    fs::create_directories(p.parent_path());
    // O_TRUNC drops any earlier content, so the bytes written below are the only data the file
    // holds and the rest of its length takes no blocks.
    const int fd = ::open(p.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    if (fd < 0)
        throw std::runtime_error("open " + p.string());
    // The data is made of 's', not the 'd' of `write_file`, so `holds` is no check for a file made
    // here.
    const std::string data(static_cast<std::size_t>(written), 's');
    // The data goes in first and `ftruncate` then sets the length, which leaves a hole on each
    // side of it. With size 1024 MiB, offset 100 MiB and 8 MiB written, the file ends 916 MiB past
    // its data. A short write counts as a failure, since the figures expected later rest on the
    // exact amount written.
    const bool ok = ::pwrite(fd, data.data(), data.size(), offset) == static_cast<ssize_t>(data.size()) &&
                    ::ftruncate(fd, size) == 0;
    ::close(fd);
    if (!ok)
        throw std::runtime_error("write " + p.string());
}

// The target must exist already, and both names must lie on one file system, because a hard link
// is a second name for the same inode.
void hard_link(const fs::path& target, const fs::path& name) {
    fs::create_directories(name.parent_path());
    fs::create_hard_link(target, name);
}

// A refused mount becomes an exception, which the callers running in a child turn into a "cannot:
// ..." answer. `source` and `type` may be null where the kind of mount needs none, as `type` is
// for a bind mount.
void mount_or_throw(const char* source, const fs::path& target, const char* type, unsigned long flags,
                    const char* options) {
    if (::mount(source, target.c_str(), type, flags, options) != 0)
        throw std::runtime_error(std::string("mount ") + target.string());
}

// Blocks in use times the block size, for the file system that holds `mount`. The callers take the
// difference of two readings, so whatever the file system uses for itself cancels out. Gives -1
// when the file system cannot be asked.
std::int64_t used_bytes(const fs::path& mount) {
    struct statfs s {};
    if (::statfs(mount.c_str(), &s) != 0)
        return -1;
    return static_cast<std::int64_t>(s.f_blocks - s.f_bfree) * static_cast<std::int64_t>(s.f_bsize);
}

// Two fresh file systems, `a` and `b`; the location is a/loc.
struct Disks {
    // Plain folders in the parent process; each becomes the root of a tmpfs only inside the child.
    // `b` serves the cases that need a second device.
    fs::path a, b;
    fs::path loc() const { return a / "loc"; }
};

// The three figures are kept apart because they may rightly differ. A 2-byte file counts 2 in
// `scan` and `freed` but gives a whole page back in `disk`, and an overlay's lower files count in
// `scan` alone.
struct CountCase {
    const char* what;
    std::function<junk::Skip(const Disks&)> build; // returns the folders the walk must leave alone
    std::int64_t scan;
    std::int64_t freed;
    std::int64_t disk;      // bytes the clean gives back to the file system holding the data
    bool data_on_b = false; // that file system is b, not a
    std::function<bool(const Disks&)> kept = [](const Disks&) { return true; }; // what must survive
};

// Must match the text `run_case` builds, character for character. Comparing one line shows every
// figure when a single one is wrong. `kept` is fixed at 1 because no case may lose what it must
// keep.
std::string expected_line(const CountCase& c) {
    return "scan=" + std::to_string(c.scan) + " freed=" + std::to_string(c.freed) + " disk=" + std::to_string(c.disk) +
           " kept=1";
}

// Runs one case in a child with mounts of its own; "cannot: why" when the tree could not be made.
std::string run_case(const CountCase& c) {
    // The folders are made before the fork, so parent and child know the same paths. What is
    // mounted on them exists only in the child's namespace and goes away with it, so the parent's
    // copies stay empty. The child leaves by `_exit`, so its copy of `tree` is never destroyed
    // there.
    TempTree tree;
    const Disks disks{tree.dir("a"), tree.dir("b")};
    const auto result = in_child_text([&]() -> std::string {
        // This has to come before any mount, or the mounts would reach the system's own namespace.
        // The test looks for the start of this text to tell a machine that cannot run the cases
        // from a case that failed.
        if (!enter_private_mounts())
            return "cannot: no private mount namespace here";
        junk::Skip skip;
        try {
            mount_or_throw("tmpfs", disks.a, "tmpfs", 0, "size=64m");
            mount_or_throw("tmpfs", disks.b, "tmpfs", 0, "size=64m");
            // Made after the mounts, because a folder made before would be hidden beneath the
            // tmpfs.
            fs::create_directory(disks.loc());
            skip = c.build(disks);
        } catch (const std::exception& e) {
            return std::string("cannot: ") + e.what();
        }
        const fs::path& data = c.data_on_b ? disks.b : disks.a;
        // Read once the tree is complete, so that only the clean can lower the figure. The scan
        // runs in between and must come before the clean, which removes what it counts.
        const std::int64_t before = used_bytes(data);
        const std::int64_t scan = junk::dir_size(disks.loc(), skip);
        const std::int64_t freed = junk::clean_dir(disks.loc(), skip);
        const std::int64_t after = used_bytes(data);
        return "scan=" + std::to_string(scan) + " freed=" + std::to_string(freed) +
               " disk=" + std::to_string(before - after) + " kept=" + (c.kept(disks) ? "1" : "0");
    });
    // A child that died gives a text equal to no expected line and without the "cannot:" start, so
    // the case fails instead of being skipped.
    return result.value_or("the child failed");
}

// True only for a file of exactly `size` bytes that starts with the 'd' of `write_file`. A missing
// file sets `ec` and gives false rather than throwing.
bool holds(const fs::path& p, std::int64_t size) {
    std::error_code ec;
    if (fs::file_size(p, ec) != static_cast<std::uintmax_t>(size) || ec)
        return false;
    std::ifstream in(p, std::ios::binary);
    return in.get() == 'd'; // the data is still there, not only the name
}

TEST(Counting, WhatIsReportedIsWhatLeftTheDisk) {
    constexpr std::int64_t HUGE_SIZE = std::numeric_limits<std::int64_t>::max();
    // Each case runs on two empty file systems of its own, so the order of the cases does not
    // matter and none can disturb another's figures.
    const CountCase cases[] = {
        {"plain files",
         [](const Disks& d) {
             write_file(d.loc() / "a", 40 * KIB);
             write_file(d.loc() / "sub/b", 8 * KIB);
             write_file(d.loc() / "sub/deeper/c", 4 * KIB);
             return junk::Skip{};
         },
         52 * KIB, 52 * KIB, 52 * KIB},
        {"hard links: three names inside, one outside keeps the data",
         [](const Disks& d) {
             // The inode has four names and the walk can remove only three. The fourth holds the
             // 10 MiB, so scan, clean and disk must all say 0, although three names do go.
             write_file(d.loc() / "a", 10 * MIB);
             hard_link(d.loc() / "a", d.loc() / "b");
             hard_link(d.loc() / "a", d.loc() / "sub/c");
             hard_link(d.loc() / "a", d.a / "outside/d");
             return junk::Skip{};
         },
         0, 0, 0, false, [](const Disks& d) { return holds(d.a / "outside/d", 10 * MIB); }},
        {"hard links: every name inside counts once",
         [](const Disks& d) {
             // All three names lie inside, so the data goes with the last of them: 1 MiB counted
             // once, not three times, plus the 4 KiB plain file.
             write_file(d.loc() / "a", 1 * MIB);
             hard_link(d.loc() / "a", d.loc() / "b");
             hard_link(d.loc() / "a", d.loc() / "sub/c");
             write_file(d.loc() / "plain", 4 * KIB);
             return junk::Skip{};
         },
         MIB + 4 * KIB, MIB + 4 * KIB, MIB + 4 * KIB},
        {"a sparse file of 1 GiB holding 8 MiB",
         [](const Disks& d) {
             // The size alone would promise 1 GiB. Only the 8 MiB of allocated blocks can come
             // back, so that is the figure for both scan and clean.
             write_sparse(d.loc() / "sparse", 1024 * MIB, 100 * MIB, 8 * MIB);
             return junk::Skip{};
         },
         8 * MIB, 8 * MIB, 8 * MIB},
        {"a file of 2^63-1 bytes with one page of data, and a 2-byte file",
         [](const Disks& d) {
             // The one byte written is the last a file of this length can have, at offset 2^63-2.
             // The smaller of size and allocation is counted: 4096 for this file and 2 for the
             // other, 4098 together, while the disk gets two pages back, 8192.
             write_sparse(d.loc() / "huge", HUGE_SIZE, HUGE_SIZE - 1, 1);
             write_file(d.loc() / "two", 2);
             return junk::Skip{};
         },
         4 * KIB + 2, 4 * KIB + 2, 8 * KIB}, // each file holds a page, the small one counts its size
        {"a file of the same file system bind-mounted over one inside",
         [](const Disks& d) {
             // The mounted file reports the same device as the location, so the device number
             // cannot show that it comes from elsewhere. Counting or emptying through `slot` would
             // reach the 8 MiB outside; only `own` may be counted and removed.
             write_file(d.a / "outside/big", 8 * MIB);
             write_file(d.loc() / "slot", 4 * KIB);
             write_file(d.loc() / "own", 4 * KIB);
             mount_or_throw((d.a / "outside/big").c_str(), d.loc() / "slot", nullptr, MS_BIND, nullptr);
             return junk::Skip{};
         },
         4 * KIB, 4 * KIB, 4 * KIB, false,
         [](const Disks& d) { return holds(d.a / "outside/big", 8 * MIB) && fs::exists(d.loc() / "slot"); }},
        {"another row's folder inside is left to that row",
         [](const Disks& d) {
             write_file(d.loc() / "own", 4 * KIB);
             write_file(d.loc() / "inner/x", 8 * KIB);
             write_file(d.loc() / "inner/deeper/y", 4 * KIB);
             return junk::Skip{d.loc() / "inner"};
         },
         4 * KIB, 4 * KIB, 4 * KIB, false,
         [](const Disks& d) {
             return holds(d.loc() / "inner/x", 8 * KIB) && holds(d.loc() / "inner/deeper/y", 4 * KIB);
         }},
        {"that folder known by another path is still the same folder",
         [](const Disks& d) {
             // `alias` and `inner` are one folder, with the same device and inode under two paths.
             // Comparing path texts would miss the match and empty `inner`, so this case holds the
             // skip to the folder's identity.
             write_file(d.loc() / "own", 4 * KIB);
             write_file(d.loc() / "inner/x", 8 * KIB);
             fs::create_directory(d.a / "alias");
             mount_or_throw((d.loc() / "inner").c_str(), d.a / "alias", nullptr, MS_BIND, nullptr);
             return junk::Skip{d.a / "alias"};
         },
         4 * KIB, 4 * KIB, 4 * KIB, false, [](const Disks& d) { return holds(d.loc() / "inner/x", 8 * KIB); }},
        {"a folder to leave alone that is not there changes nothing",
         [](const Disks& d) {
             // Neither a path that does not exist nor an empty one may match a folder or stop the
             // walk, so all 12 KiB are still counted and freed.
             write_file(d.loc() / "own", 4 * KIB);
             write_file(d.loc() / "inner/x", 8 * KIB);
             return junk::Skip{d.a / "nowhere", fs::path()};
         },
         12 * KIB, 12 * KIB, 12 * KIB},
    };
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string got = run_case(c);
        // Skipping ends the whole test, not just this case. Any other "cannot: ..." answer, such
        // as a failed write or bind mount, goes on to the comparison and fails there.
        if (got.starts_with("cannot: no private mount namespace"))
            GTEST_SKIP() << "needs root or user namespaces to mount a tmpfs of its own";
        EXPECT_EQ(got, expected_line(c));
    }
}

// An overlay whose upper layer is on another file system than its lower one, as containers make
// them: its files report their layer's device, yet they are the location's and go; a real mount
// inside still stays.
TEST(Counting, OverlayOnTwoFileSystems) {
    const CountCase overlay{
        "overlay",
        [](const Disks& d) {
            // The lower layer lies on `a`, while the upper and work folders share `b`, since an
            // overlay needs those two on one file system. What is written through the overlay
            // therefore takes its blocks from `b`, which is why the case sets `data_on_b`.
            for (const char* dir : {"lower", "inner"})
                fs::create_directories(d.a / dir);
            for (const char* dir : {"upper", "work"})
                fs::create_directories(d.b / dir);
            const std::string options = "lowerdir=" + (d.a / "lower").string() +
                                        ",upperdir=" + (d.b / "upper").string() + ",workdir=" + (d.b / "work").string();
            mount_or_throw("overlay", d.loc(), "overlay", 0, options.c_str());
            write_file(d.loc() / "a", 16 * KIB); // written through the overlay: kept in the upper layer
            write_file(d.loc() / "sub/b", 4 * KIB);
            fs::create_directory(d.loc() / "mnt");
            // A separate file system inside the location. Its 4 KiB must appear in no figure, so
            // the total is 16 + 4 = 20 KiB.
            mount_or_throw("tmpfs", d.loc() / "mnt", "tmpfs", 0, "size=1m");
            write_file(d.loc() / "mnt/stays", 4 * KIB);
            return junk::Skip{};
        },
        20 * KIB,
        20 * KIB,
        20 * KIB,
        true,
        [](const Disks& d) { return holds(d.loc() / "mnt/stays", 4 * KIB); }};
    // Files of the lower layer free nothing when their names go (the upper layer records a whiteout),
    // and the overlay shows nothing that tells them from the upper layer's: the scan counts them all,
    // the clean only what the upper layer's file system gained.
    const CountCase lower{
        "overlay with files in its lower layer",
        [](const Disks& d) {
            for (const char* dir : {"upper", "work"})
                fs::create_directories(d.b / dir);
            // The lower layer is filled before the overlay is mounted, since changing a layer
            // beneath a mounted overlay has no defined result. The scan sees 1 MiB + 8 KiB here
            // and 4 KiB in `new`, but only the last is on `b` and can be freed.
            write_file(d.a / "lower/big", 1 * MIB);
            write_file(d.a / "lower/sub/small", 8 * KIB);
            const std::string options = "lowerdir=" + (d.a / "lower").string() +
                                        ",upperdir=" + (d.b / "upper").string() + ",workdir=" + (d.b / "work").string();
            mount_or_throw("overlay", d.loc(), "overlay", 0, options.c_str());
            write_file(d.loc() / "new", 4 * KIB);
            return junk::Skip{};
        },
        1 * MIB + 12 * KIB,
        4 * KIB,
        4 * KIB,
        true,
        [](const Disks& d) { return holds(d.a / "lower/big", 1 * MIB) && holds(d.a / "lower/sub/small", 8 * KIB); }};
    for (const CountCase& c : {overlay, lower}) {
        SCOPED_TRACE(c.what);
        const std::string got = run_case(c);
        // Here any "cannot:" answer skips, not just a missing namespace: whether an overlay can be
        // mounted at all depends on the kernel and on the rights of the process.
        if (got.starts_with("cannot:"))
            GTEST_SKIP() << "cannot mount an overlay here: " << got;
        EXPECT_EQ(got, expected_line(c));
    }
}

// A clean on an overlay counts by the disk, yet keeps every rule of the walk: with an age rule of one
// day (`--older-than 1d`) a young file in an overlay TEMP stays, and the old one's bytes are freed.
TEST(Counting, OverlayCleanKeepsTheAgeRule) {
    TempTree tree;
    const Disks disks{tree.dir("a"), tree.dir("b")};
    const auto got = in_child_text([&]() -> std::string {
        // Asked before the namespace is entered. `enter_private_mounts` maps an ordinary user to
        // id 0 in a user namespace, so the same question afterwards would be answered as if by
        // root.
        if (::geteuid() != 0)
            return "cannot: an overlay needs root here";
        if (!enter_private_mounts())
            return "cannot: no private mount namespace here";
        try {
            mount_or_throw("tmpfs", disks.a, "tmpfs", 0, "size=64m");
            mount_or_throw("tmpfs", disks.b, "tmpfs", 0, "size=64m");
            for (const char* dir : {"lower", "loc"})
                fs::create_directories(disks.a / dir);
            for (const char* dir : {"upper", "work"})
                fs::create_directories(disks.b / dir);
            const std::string options = "lowerdir=" + (disks.a / "lower").string() +
                                        ",upperdir=" + (disks.b / "upper").string() +
                                        ",workdir=" + (disks.b / "work").string();
            mount_or_throw("overlay", disks.loc(), "overlay", 0, options.c_str());
        } catch (const std::exception& e) {
            return std::string("cannot: ") + e.what();
        }
        write_file(disks.loc() / "old", 64 * KIB);
        write_file(disks.loc() / "sub/young", 16 * KIB);
        // 72 hours lies well beyond the one-day cut, while `young` keeps the time at which it was
        // just written.
        fs::last_write_time(disks.loc() / "old", fs::file_time_type::clock::now() - std::chrono::hours(72));
        const junk::OpenPlace place = junk::OpenPlace::open_location(disks.loc());
        // This answer lacks the "cannot:" start, so an overlay that was mounted but does not open
        // fails the test instead of skipping it.
        if (!place.is_open())
            return "the overlay did not open";
        const auto now =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
        // The pin carries the identity and mount of the folder just opened, and as its last value
        // the age cut: seconds since the epoch, less 86400 for one day. Scan and clean share these
        // options, so both judge by the same cut.
        const junk::WalkOptions options{.pin = junk::Pin{place.id(), {}, place.mount(), now.count() - 24 * 3600}};
        const junk::WalkResult scan = junk::measure_folder(disks.loc(), options);
        const junk::WalkResult clean = junk::empty_folder(disks.loc(), options);
        return "scan=" + std::to_string(scan.bytes) + " freed=" + std::to_string(clean.bytes) +
               " files=" + std::to_string(clean.files) +
               " young=" + (holds(disks.loc() / "sub/young", 16 * KIB) ? "1" : "0") +
               " old=" + (fs::exists(disks.loc() / "old") ? "1" : "0");
    });
    ASSERT_TRUE(got.has_value());
    if (got->starts_with("cannot:"))
        GTEST_SKIP() << *got;
    // 64 KiB is 65536 bytes, the old file alone. The young file's 16384 bytes may appear in
    // neither figure.
    EXPECT_EQ(*got, "scan=65536 freed=65536 files=1 young=1 old=0");
}

// The rows as the program runs them: locations from the environment, each folder owned by one
// row. In a child (the locations are resolved once per process) with a tmpfs of its own, which
// lies under the system's temp folder since no location may lie in /dev.
TEST(Rows, EachFolderCountedAndEmptiedByOneRow) {
    // `expected` lists one entry for each row of the summary card, in the order of `rows()`. A
    // null `must_stay` checks nothing, and the files in `aged` must also be listed in `files`,
    // since only their times are changed.
    struct RowCase {
        const char* what;
        std::vector<std::pair<const char*, const char*>> env; // values relative to the tmpfs
        std::vector<std::pair<const char*, std::int64_t>> files;
        const char* expected;
        const char* must_stay = nullptr;
        std::vector<const char*> aged = {}; // files last written a month ago
    };
    // In "TEMP holds Recent" the first row takes 40 + 8 KiB = 49152 and the last one r.lnk alone,
    // 4096. s.lnk lies in a subfolder of Recent and is taken by neither, so the disk gains 53248
    // and no byte is told twice.
    const RowCase cases[] = {
        {"Recent keeps its jump lists, which hold the user's pins, and desktop.ini",
         {{"TEMP", "t"}, {"APPDATA", "a"}},
         {{"a/Microsoft/Windows/Recent/report.docx.lnk", 4 * KIB},
          {"a/Microsoft/Windows/Recent/desktop.ini", 4 * KIB},
          {"a/Microsoft/Windows/Recent/AutomaticDestinations/5f7b5f1e01b83767.automaticDestinations-ms", 8 * KIB},
          {"a/Microsoft/Windows/Recent/CustomDestinations/28c8b86deab549a1.customDestinations-ms", 8 * KIB}},
         "sizes=0,0,0,0,0,0,4096 states=mmmmmmf shared=,,,,,, freed=0,0,0,0,0,0,4096 disk=4096",
         "a/Microsoft/Windows/Recent/AutomaticDestinations/5f7b5f1e01b83767.automaticDestinations-ms"},
        {"Prefetch takes only the traces Windows has not written for a week",
         {{"TEMP", "t"}, {"WINDIR", "win"}},
         {{"win/Prefetch/OLD.EXE-1A2B3C4D.pf", 4 * KIB},
          {"win/Prefetch/NEW.EXE-5E6F7A8B.pf", 8 * KIB},
          {"win/Prefetch/Layout.ini", 4 * KIB},
          {"win/Prefetch/AgGlFaultHistory.db", 4 * KIB},
          {"win/Prefetch/ReadyBoot/Trace7.fx", 4 * KIB}},
         "sizes=0,0,4096,0,0,0,0 states=mmfmmmm shared=,,,,,, freed=0,0,4096,0,0,0,0 disk=4096",
         "win/Prefetch/NEW.EXE-5E6F7A8B.pf",
         {"win/Prefetch/OLD.EXE-1A2B3C4D.pf", "win/Prefetch/Layout.ini", "win/Prefetch/AgGlFaultHistory.db",
          "win/Prefetch/ReadyBoot/Trace7.fx"}},
        {"TEMP holds Recent",
         {{"TEMP", "appdata/Microsoft"}, {"APPDATA", "appdata"}},
         {{"appdata/Microsoft/junk", 40 * KIB},
          {"appdata/Microsoft/Windows/other", 8 * KIB},
          {"appdata/Microsoft/Windows/Recent/r.lnk", 4 * KIB},
          {"appdata/Microsoft/Windows/Recent/sub/s.lnk", 4 * KIB}},
         // Recent takes only its own shortcuts, none in a folder of it.
         "sizes=49152,0,0,0,0,0,4096 states=fmmmmmf shared=,,,,,, freed=49152,0,0,0,0,0,4096 disk=53248"},
        {"TEMP is Recent",
         {{"TEMP", "a/Microsoft/Windows/Recent"}, {"APPDATA", "a"}},
         {{"a/Microsoft/Windows/Recent/r.lnk", 4 * KIB}, {"a/Microsoft/Windows/Recent/x/y", 8 * KIB}},
         "sizes=12288,0,0,0,0,0,0 states=fmmmmms shared=,,,,,,User Temp freed=12288,0,0,0,0,0,0 disk=12288"},
        {"TEMP is Windows Temp",
         {{"TEMP", "win/Temp"}, {"WINDIR", "win"}},
         // Prefetch takes only traces Windows has not written for a week: a file of another kind stays.
         {{"win/Temp/t", 1 * MIB}, {"win/Prefetch/p", 4 * KIB}},
         "sizes=1048576,0,0,0,0,0,0 states=fsfmmmm shared=,User Temp,,,,, freed=1048576,0,0,0,0,0,0 "
         "disk=1048576"},
        {"TEMP is the Windows folder",
         {{"TEMP", "win"}, {"WINDIR", "win"}},
         {{"win/System32/kernel32.dll", 8 * KIB}, {"win/Temp/t", 4 * KIB}},
         "sizes=0,4096,0,0,0,0,0 states=rfmmmmm shared=,,,,,, freed=0,4096,0,0,0,0,0 disk=4096",
         "win/System32/kernel32.dll"},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempTree tree(open_temp_folder());
        const fs::path disk = tree.dir("disk");
        // Lies outside the tmpfs, so nothing that lands in the home folder can change the block
        // count of `disk`.
        const fs::path home = tree.dir("home");
        const auto got = in_child_text([&]() -> std::string {
            if (!enter_private_mounts() || ::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=16m") != 0)
                return "cannot";
            // The rows below really delete files. Clearing these variables and moving HOME keeps
            // them off the folders of whoever runs the test, so a new variable that the locations
            // are read from must be added here too.
            for (const char* name : {"TMPDIR", "TEMP", "TMP", "WINDIR", "LOCALAPPDATA", "APPDATA"})
                ::unsetenv(name);
            ::setenv("HOME", home.c_str(), 1);
            for (const auto& [name, value] : c.env)
                ::setenv(name, (disk / value).c_str(), 1);
            for (const auto& [name, size] : c.files)
                write_file(disk / name, size);
            // Done after all the writing, because writing a file sets its last-write time to now.
            for (const char* name : c.aged)
                fs::last_write_time(disk / name, fs::file_time_type::clock::now() - std::chrono::hours(24 * 30));
            // The summary card's rows are told one by one; the other places must take nothing here.
            std::string sizes, states, shared, freed, others;
            // One book serves the whole scan and is handed to each row in turn.
            junk::NameBook book;
            for (const junk::Row& item : junk::rows()) {
                const std::int64_t size = measure_row(item, &book);
                // Rows off the summary card are named only when they take something. The expected
                // lines never mention them, so a single byte taken there breaks the comparison.
                if (item.card != junk::RowCard::summary) {
                    if (size != 0)
                        others += " other " + std::string(item.id) + "=" + std::to_string(size);
                    continue;
                }
                sizes += (sizes.empty() ? "" : ",") + std::to_string(size);
                const junk::Place place = junk::place_of(item.key);
                // The state's numeric value picks the letter, so the string must follow the order
                // of the enum's values. A new state needs its own letter here.
                states.push_back("fmrs"[static_cast<int>(place.state)]);
                // The name is often empty, so an empty `shared` cannot mark the first entry as it
                // does for `sizes`. The row's address is compared instead, which relies on the
                // first row being on the summary card.
                shared += (&item == &junk::rows()[0] ? "" : ",") + std::string(place.shared_with);
            }
            // All rows are measured before any is emptied, because emptying one could change what
            // a later row finds.
            const std::int64_t before = used_bytes(disk);
            for (const junk::Row& item : junk::rows()) {
                const std::int64_t gone = empty_row(item);
                if (item.card != junk::RowCard::summary) {
                    if (gone != 0)
                        others += " other " + std::string(item.id) + " freed " + std::to_string(gone);
                    continue;
                }
                freed += (freed.empty() ? "" : ",") + std::to_string(gone);
            }
            const std::int64_t after = used_bytes(disk);
            // Loss is told by extra text that no expected line contains, so a lost file fails the
            // comparison and is named in the message.
            const bool stayed = !c.must_stay || fs::exists(disk / c.must_stay);
            return "sizes=" + sizes + " states=" + states + " shared=" + shared + " freed=" + freed +
                   " disk=" + std::to_string(before - after) + (stayed ? "" : " lost " + std::string(c.must_stay)) +
                   others;
        });
        ASSERT_TRUE(got.has_value());
        if (*got == "cannot")
            GTEST_SKIP() << "needs root or user namespaces to mount a tmpfs of its own";
        EXPECT_EQ(*got, c.expected);
    }
}

TEST(Counting, SumsStopAtTheLargestCount) {
    constexpr std::int64_t MAX = std::numeric_limits<std::int64_t>::max();
    constexpr std::uint64_t UMAX = std::numeric_limits<std::uint64_t>::max();
    struct Sum {
        std::int64_t a, b, sum;
    };
    // The pairs step over the limit: MAX-2 + 1 and MAX-1 + 1 still fit and must be exact, while
    // MAX + 1 and MAX + MAX must stop at MAX. Plain signed addition would overflow there, which is
    // undefined.
    for (const Sum& s : {Sum{0, 0, 0}, Sum{MAX - 2, 1, MAX - 1}, Sum{MAX - 1, 1, MAX}, Sum{MAX, 1, MAX},
                         Sum{MAX, MAX, MAX}, Sum{1, MAX, MAX}})
        EXPECT_EQ(junk::add_saturated(s.a, s.b), s.sum) << s.a << " + " << s.b;
    struct Size {
        std::uint64_t size, allocated;
        std::int64_t counted;
    };
    // The smaller of the two counts, capped at the signed maximum. Size 10 in a 4096-byte block
    // gives 10, 1 GiB with 8 MiB allocated gives 8 MiB, and a file without blocks gives 0.
    for (const Size& s : {Size{10, 4096, 10}, Size{1ULL << 30, 8ULL << 20, 8 << 20}, Size{4096, 0, 0},
                          Size{UMAX, UMAX, MAX}, Size{static_cast<std::uint64_t>(MAX), UMAX, MAX}})
        EXPECT_EQ(junk::counted_size(s.size, s.allocated), s.counted) << s.size << " / " << s.allocated;
}

// A clean tells the bytes freed so far while it runs, rising, and ends with the total.
TEST(Progress, ReportsRiseAndEndAtTheTotal) {
    TempTree tree;
    constexpr int FOLDERS = 60;
    constexpr int FILES = 64;
    for (int d = 0; d < FOLDERS; ++d)
        for (int f = 0; f < FILES; ++f)
            tree.file("loc/d" + std::to_string(d) + "/f" + std::to_string(f), 4096);
    struct Seen {
        std::vector<std::int64_t> reports;
        std::atomic<int> inside{0};
        bool overlapped = false;
    } seen;
    const junk::Progress progress{[](void* context, std::int64_t freed) {
                                      auto* s = static_cast<Seen*>(context);
                                      // `fetch_add` returns the count before this call, so
                                      // anything but 0 means that another report is still running.
                                      // The short sleep below keeps each call open longer, making
                                      // an overlap more likely to be seen.
                                      if (s->inside.fetch_add(1) != 0)
                                          s->overlapped = true;
                                      s->reports.push_back(freed);
                                      std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                      s->inside.fetch_sub(1);
                                  },
                                  &seen};
    // Each folder takes a few milliseconds, so the clean lasts long enough to report along the way.
    junk::race_hook::set_hook(
        [](junk::race_hook::Point point, int, const char*, void*) {
            if (point == junk::race_hook::Point::descend)
                std::this_thread::sleep_for(std::chrono::milliseconds(4));
        },
        nullptr);
    const std::int64_t freed = junk::clean_dir(tree / "loc", {}, progress);
    // The hook is set for the whole process and would slow later tests. It is cleared before the
    // checks, since a failing ASSERT leaves the function at once.
    junk::race_hook::set_hook(nullptr, nullptr);

    // 60 folders of 64 files make 3840 files of 4096 bytes, 15728640 in all. FOLDERS is widened
    // first so that the product is formed in 64 bits.
    EXPECT_EQ(freed, std::int64_t{FOLDERS} * FILES * 4096);
    // An ASSERT, because `front()` and `back()` below need a list that is not empty.
    ASSERT_GE(seen.reports.size(), 3u);
    EXPECT_FALSE(seen.overlapped);
    for (std::size_t i = 1; i < seen.reports.size(); ++i)
        EXPECT_LE(seen.reports[i - 1], seen.reports[i]) << i;
    // A first report strictly between 0 and the total shows that the figures came while the clean
    // was running, not only at its end. Equal neighbours are allowed above.
    EXPECT_GT(seen.reports.front(), 0);
    EXPECT_LT(seen.reports.front(), freed);
    EXPECT_EQ(seen.reports.back(), freed);
}

} // namespace
