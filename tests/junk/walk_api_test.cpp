// The walkers' one road, the same cases on both systems: what a measure counts is what an empty
// frees, the name rule of the thumbnail caches, the pin, the age rule, and what stays and why.
// Expectations that hold on one system only say so where they are written.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "child_process.h"
#endif

#include "place/path_text.h"
#include "place/place.h"
#include "row_outcome.h"
#include "walk/race_hook.h"
#include "walk/walk.h"

namespace fs = std::filesystem;

namespace {

// A tree of plain files under the system's temp folder, removed with everything in it afterwards.
class Tree final {
public:
    Tree() {
        std::random_device random;
        _root = fs::temp_directory_path() / ("dustrova-walk-" + std::to_string(random()) + std::to_string(random()));
        fs::create_directories(_root);
        _root = fs::canonical(_root); // the walks refuse a path with a link in it
    }
    ~Tree() {
        std::error_code ec;
        for (const auto& e : fs::recursive_directory_iterator(_root, ec))
            fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(_root, ec);
    }
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;

    fs::path operator/(const fs::path& rel) const { return _root / rel; }

    fs::path file(const fs::path& rel, std::size_t size) const {
        const fs::path p = _root / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << std::string(size, 'x');
        return p;
    }

    // A file last written (and, on Windows, created) three days ago.
    fs::path old_file(const fs::path& rel, std::size_t size) const {
        const fs::path p = file(rel, size);
#ifdef _WIN32
        const HANDLE handle = ::CreateFileW(p.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                            nullptr, OPEN_EXISTING, 0, nullptr);
        FILETIME now{};
        ::GetSystemTimeAsFileTime(&now);
        ULARGE_INTEGER t{};
        t.LowPart = now.dwLowDateTime;
        t.HighPart = now.dwHighDateTime;
        t.QuadPart -= 3ULL * 24 * 3600 * 10'000'000;
        const FILETIME then{t.LowPart, t.HighPart};
        ::SetFileTime(handle, &then, nullptr, &then);
        ::CloseHandle(handle);
#else
        fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::hours(72));
#endif
        return p;
    }

private:
    fs::path _root;
};

bool holds(const fs::path& p, std::uintmax_t size) {
    std::error_code ec;
    return fs::is_regular_file(fs::symlink_status(p, ec)) && fs::file_size(p, ec) == size;
}

// The pin of `folder` as judged now, with an age rule of one day when `aged`.
junk::Pin pin_of(const fs::path& folder, bool aged = false) {
    const junk::OpenPlace place = junk::OpenPlace::open_location(folder);
    EXPECT_TRUE(place.is_open()) << folder;
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
    return junk::Pin{place.id(), {}, place.mount(), aged ? now.count() - 24 * 3600 : 0};
}

TEST(WalkApi, MeasureCountsWhatEmptyFrees) {
    struct Case {
        const char* what;
        std::function<void(const Tree&)> build;
        bool thumbnails; // the thumbnail caches' name rule
        bool aged;       // pinned with an age rule of one day
        std::int64_t bytes, files;
        std::vector<const char*> stay; // what must be there after the empty
        std::size_t others = 0;        // and how many more files stay, unnamed
    };
    const Case cases[] = {
        {"nested files and an empty folder",
         [](const Tree& t) {
             t.file("loc/a.bin", 1000);
             t.file("loc/sub/b.bin", 2000);
             t.file("loc/sub/deeper/c.bin", 4000);
             fs::create_directories(t / "loc/empty/emptier");
         },
         false,
         false,
         7000,
         3,
         {}},
        {"the thumbnail caches directly in the folder, whatever their case",
         [](const Tree& t) {
             t.file("loc/thumbcache_32.db", 1000);
             t.file("loc/THUMBCACHE_IDX.DB", 300);
             t.file("loc/iconcache_16.db", 5000);
             t.file("loc/sub/thumbcache_64.db", 7000);
             t.file("loc/thumbcache_dir.db/thumbcache_96.db", 50);
         },
         true,
         false,
         1300,
         2,
         {"loc/iconcache_16.db", "loc/sub/thumbcache_64.db", "loc/thumbcache_dir.db/thumbcache_96.db"}},
        {"the thumbnail caches among many other files, which all stay",
         [](const Tree& t) {
             for (int i = 0; i < 1500; ++i)
                 t.file("loc/other" + std::to_string(i) + ".db", 10);
             t.file("loc/thumbcache_256.db", 4000);
         },
         true,
         false,
         4000,
         1,
         {},
         1500},
        {"a young file stays by the age rule, neither counted nor kept",
         [](const Tree& t) {
             t.old_file("loc/old.bin", 1000);
             t.old_file("loc/sub/old.bin", 500);
             t.file("loc/sub/young.bin", 3000);
         },
         false,
         true,
         1500,
         2,
         {"loc/sub/young.bin"}},
        {"the age rule with the name rule",
         [](const Tree& t) {
             t.old_file("loc/thumbcache_old.db", 100);
             t.file("loc/thumbcache_new.db", 200);
         },
         true,
         true,
         100,
         1,
         {"loc/thumbcache_new.db"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tree tree;
        c.build(tree);
        const fs::path loc = tree / "loc";
        const junk::WalkOptions options{
            .pin = pin_of(loc, c.aged),
            .top_name_rule = c.thumbnails ? junk::is_thumbnail_cache_name : nullptr,
        };
        const junk::WalkResult measured = junk::measure_folder(loc, options);
        EXPECT_EQ(measured.bytes, c.bytes);
        EXPECT_EQ(measured.files, c.files);
        EXPECT_FALSE(measured.moved);
        const junk::WalkResult emptied = junk::empty_folder(loc, options);
        EXPECT_EQ(emptied.bytes, c.bytes);
        EXPECT_EQ(emptied.files, c.files);
        EXPECT_EQ(emptied.kept_files, 0);
        EXPECT_EQ(emptied.kept_bytes, 0);
        for (const char* rel : c.stay)
            EXPECT_TRUE(fs::exists(tree / rel)) << rel;
        std::size_t left = 0;
        for (const auto& e : fs::recursive_directory_iterator(loc))
            left += e.is_regular_file() ? 1 : 0;
        EXPECT_EQ(left, c.stay.size() + c.others);
        EXPECT_EQ(junk::measure_folder(loc, options).bytes, 0);
    }
}

TEST(WalkApi, AnotherFolderAtThePinnedPathIsNotTouched) {
    Tree tree;
    tree.file("loc/a.bin", 1000);
    const junk::Pin pin = pin_of(tree / "loc");
    fs::rename(tree / "loc", tree / "judged");
    tree.file("loc/b.bin", 2000);
    for (bool empty : {false, true}) {
        const junk::WalkResult r =
            empty ? junk::empty_folder(tree / "loc", {.pin = pin}) : junk::measure_folder(tree / "loc", {.pin = pin});
        EXPECT_TRUE(r.moved);
        EXPECT_EQ(r.bytes, 0);
        EXPECT_EQ(r.files, 0);
    }
    EXPECT_TRUE(holds(tree / "loc/b.bin", 2000));
    EXPECT_TRUE(holds(tree / "judged/a.bin", 1000));
    // Gone from its path, pinned: moved; never asked for (no path): not moved; without a pin: neither.
    EXPECT_TRUE(junk::measure_folder(tree / "missing", {.pin = pin}).moved);
    EXPECT_FALSE(junk::measure_folder("", {.pin = pin}).moved);
    EXPECT_FALSE(junk::empty_folder(tree / "missing", {}).moved);
    // The old entry points are the same road.
    bool moved = false;
    EXPECT_EQ(junk::clean_dir(tree / "loc", pin, {}, &moved), 0);
    EXPECT_TRUE(moved);
    EXPECT_EQ(junk::dir_size(tree / "judged", pin_of(tree / "judged"), nullptr, &moved), 1000);
    EXPECT_FALSE(moved);
}

TEST(WalkApi, ProgressEndsAtTheFreedTotal) {
    Tree tree;
    for (int i = 0; i < 300; ++i)
        tree.file("loc/d" + std::to_string(i % 7) + "/f" + std::to_string(i) + ".bin", 1000);
    std::vector<std::int64_t> seen;
    const junk::WalkOptions options{
        .progress = {[](void* context, std::int64_t freed) {
                         static_cast<std::vector<std::int64_t>*>(context)->push_back(freed);
                     },
                     &seen},
    };
    const junk::WalkResult r = junk::empty_folder(tree / "loc", options);
    EXPECT_EQ(r.bytes, 300000);
    EXPECT_EQ(r.files, 300);
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), r.bytes);
}

// One wide folder, whose listing a clean shares between threads, with second names of some files
// and a folder among them: each file counts once, and everything goes.
TEST(WalkApi, WideFolderWithSecondNamesGoesWhole) {
    Tree tree;
    constexpr int FILES = 3000;
    for (int i = 0; i < FILES; ++i)
        tree.file("loc/f" + std::to_string(i), 100);
    for (int i = 0; i < 20; ++i)
        fs::create_hard_link(tree / ("loc/f" + std::to_string(i * 7)), tree / ("loc/again" + std::to_string(i)));
    tree.file("loc/sub/inner.bin", 5000);
    junk::race_hook::set_max_threads(4);
    const junk::WalkResult measured = junk::measure_folder(tree / "loc", {});
    const junk::WalkResult emptied = junk::empty_folder(tree / "loc", {});
    junk::race_hook::set_max_threads(0);
    EXPECT_EQ(measured.bytes, FILES * 100 + 5000);
    EXPECT_EQ(measured.files, FILES + 1);
    EXPECT_EQ(emptied.bytes, measured.bytes);
    EXPECT_EQ(emptied.files, measured.files);
    EXPECT_TRUE(fs::is_empty(tree / "loc"));
}

// Makes `p` read-only the way the system keeps it from going: Windows' read-only attribute (which the
// walk never clears); on Linux the immutable attribute, which root too must respect. False when the
// file system or the rights here refuse it.
bool make_read_only(const fs::path& p, bool on = true) {
#ifdef _WIN32
    std::error_code ec;
    fs::permissions(p, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    on ? fs::perm_options::remove : fs::perm_options::add, ec);
    return !ec && ((::GetFileAttributesW(p.c_str()) & FILE_ATTRIBUTE_READONLY) != 0) == on;
#else
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    int flags = 0;
    bool ok = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    if (fd >= 0)
        ::close(fd);
    return ok;
#endif
}

std::string kept_line(const junk::WalkResult& r) {
    return "freed=" + std::to_string(r.bytes) + "/" + std::to_string(r.files) +
           " kept=" + std::to_string(r.kept_bytes) + "/" + std::to_string(r.kept_files) +
           " in_use=" + std::to_string(r.in_use.bytes) + "/" + std::to_string(r.in_use.files) +
           " read_only=" + std::to_string(r.read_only.bytes) + "/" + std::to_string(r.read_only.files) +
           " no_right=" + std::to_string(r.no_right.bytes) + "/" + std::to_string(r.no_right.files);
}

// What a measure counts and the empty cannot remove stays, counted by why; a second empty frees
// nothing and keeps the same. A young file the age rule leaves is not kept.
TEST(WalkApi, ReadOnlyAndHeldFilesAreKeptByReason) {
    Tree tree;
    tree.old_file("loc/free.bin", 1000);
    const fs::path read_only = tree.old_file("loc/sub/read_only.bin", 5000);
    const fs::path held = tree.old_file("loc/held/held.bin", 3000);
    tree.file("loc/young.bin", 700);
    if (!make_read_only(read_only))
        GTEST_SKIP() << "this file system or these rights cannot make a file read-only (Linux: the immutable "
                        "attribute needs root on a file system that keeps it)";
#ifdef _WIN32
    // Open without delete sharing, as a program holds its own temp file.
    const HANDLE holder = ::CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    const std::string expected = "freed=1000/1 kept=8000/2 in_use=3000/1 read_only=5000/1 no_right=0/0";
    const std::int64_t held_stays = 3000;
#else
    // Linux removes the name of a file held open (its data goes when the holder closes it): not kept.
    const int holder = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    const std::string expected = "freed=4000/2 kept=5000/1 in_use=0/0 read_only=5000/1 no_right=0/0";
    const std::int64_t held_stays = 0;
#endif
    const junk::WalkOptions options{.pin = pin_of(tree / "loc", true)};
    const junk::WalkResult measured = junk::measure_folder(tree / "loc", options);
    EXPECT_EQ(measured.bytes, 9000);
    EXPECT_EQ(measured.files, 3);
    const junk::WalkResult first = junk::empty_folder(tree / "loc", options);
    const junk::WalkResult second = junk::empty_folder(tree / "loc", options);
#ifdef _WIN32
    ::CloseHandle(holder);
#else
    ::close(holder);
#endif
    EXPECT_EQ(kept_line(first), expected);
    EXPECT_EQ(second.bytes, 0);
    EXPECT_EQ(second.kept_bytes, first.kept_bytes);
    EXPECT_EQ(measured.bytes, first.bytes + first.kept_bytes);
    EXPECT_TRUE(holds(read_only, 5000));
    EXPECT_EQ(fs::exists(held), held_stays != 0);
    EXPECT_TRUE(holds(tree / "loc/young.bin", 700));
    EXPECT_TRUE(make_read_only(read_only, false));
}

#ifndef _WIN32
// A folder the user may not write to keeps its files: "no right". Run as another user than the
// tree's owner (as root: a child that drops to nobody, over a tree nobody owns but that folder).
TEST(WalkApi, FolderWithoutWriteRightKeepsItsFiles) {
    Tree tree;
    tree.file("loc/own.bin", 1000);
    tree.file("loc/locked/a.bin", 2000);
    tree.file("loc/locked/b.bin", 4000);
    const bool root = ::geteuid() == 0;
    if (root) {
        fs::permissions(tree / "", fs::perms::others_exec, fs::perm_options::add);
        for (const auto& e : fs::recursive_directory_iterator(tree / "loc"))
            if (::chown(e.path().c_str(), NOBODY, NOBODY) != 0)
                GTEST_SKIP() << "cannot give the tree to another user";
        if (::chown((tree / "loc").c_str(), NOBODY, NOBODY) != 0)
            GTEST_SKIP() << "cannot give the tree to another user";
        if (::chown((tree / "loc/locked").c_str(), 0, 0) != 0)
            GTEST_SKIP() << "cannot keep a folder root's";
    }
    fs::permissions(tree / "loc/locked", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                             fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const fs::path loc = tree / "loc";
    const auto got = in_child_text(
        [&] {
            const junk::WalkResult measured = junk::measure_folder(loc, {});
            return "measured=" + std::to_string(measured.bytes) + " " + kept_line(junk::empty_folder(loc, {}));
        },
        root);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, "measured=7000 freed=1000/1 kept=6000/2 in_use=0/0 read_only=0/0 no_right=6000/2");
    EXPECT_TRUE(holds(tree / "loc/locked/a.bin", 2000));
    EXPECT_FALSE(fs::exists(tree / "loc/own.bin"));
}
#endif

// A file an update renames or deletes at the next restart is neither counted nor removed, whatever name
// reaches it, by either walker, with or without the age rule and the name rule.
TEST(WalkApi, AFileOfAPendingRenameStays) {
    struct Case {
        const char* what;
        bool aged;
        bool by_rule;
    };
    const Case cases[] = {
        {"a whole folder", false, false}, {"with the age rule", true, false}, {"with a name rule", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tree tree;
        const fs::path folder = tree / "Temp";
        tree.old_file("Temp/thumbcache_a.db", 3000);
        tree.old_file("Temp/thumbcache_pending.db", 5000);
        if (!c.by_rule)
            tree.old_file("Temp/deep/update.sys", 7000);
        using junk::text::utf8_of;
        std::vector<std::string> named = {utf8_of(folder / "thumbcache_pending.db"), utf8_of(folder / "absent")};
        if (!c.by_rule)
            named.push_back(utf8_of(folder / "deep" / "update.sys"));
        const std::vector<junk::PlaceId> pending = junk::identities_of(named).files;
        ASSERT_EQ(pending.size(), c.by_rule ? 1u : 2u) << "a name that is not there names nothing";
        junk::WalkOptions options;
        options.pin = pin_of(folder, c.aged);
        options.keep_files = &pending;
        if (c.by_rule)
            options.top_name_rule = junk::is_thumbnail_cache_name;
        const junk::WalkResult measured = junk::measure_folder(folder, options);
        EXPECT_EQ(measured.bytes, 3000);
        EXPECT_EQ(measured.files, 1);
        const junk::WalkResult emptied = junk::empty_folder(folder, options);
        EXPECT_EQ(emptied.bytes, 3000);
        EXPECT_EQ(emptied.kept_files, 0) << "left alone by design, not kept";
        EXPECT_FALSE(fs::exists(folder / "thumbcache_a.db"));
        EXPECT_TRUE(holds(folder / "thumbcache_pending.db", 5000));
        if (!c.by_rule) {
            EXPECT_TRUE(holds(folder / "deep" / "update.sys", 7000));
        }
    }
}

// A folder an update moves at the restart is never entered, counted or emptied; a link names nothing.
TEST(WalkApi, AFolderOfAPendingRenameStaysWhole) {
    Tree tree;
    const fs::path folder = tree / "Temp";
    tree.file("Temp/loose.tmp", 2000);
    tree.file("Temp/staged/payload.cab", 6000);
    tree.file("elsewhere/x.dat", 100);
    std::error_code link_error;
    fs::create_symlink(tree / "elsewhere" / "x.dat", folder / "link.dat", link_error);
    using junk::text::utf8_of;
    const junk::PendingRenames pending =
        junk::identities_of({utf8_of(folder / "staged"), utf8_of(folder / "link.dat"), utf8_of(folder / "none")});
    EXPECT_TRUE(pending.files.empty()) << "a link is not the file it leads to";
    ASSERT_EQ(pending.folders.size(), 1u);
    junk::WalkOptions options;
    options.pin = pin_of(folder);
    options.pin->skip = pending.folders;
    EXPECT_EQ(junk::measure_folder(folder, options).bytes, 2000);
    EXPECT_EQ(junk::empty_folder(folder, options).bytes, 2000);
    EXPECT_TRUE(holds(folder / "staged" / "payload.cab", 6000));
    EXPECT_TRUE(holds(tree / "elsewhere" / "x.dat", 100));
}

} // namespace
