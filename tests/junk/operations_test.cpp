#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "child_process.h"
#include "locations.h"
#include "operations.h"
#include "row_outcome.h"
#include "rows.h"
#include "temp_tree.h"
#include "walk/race_hook.h"
#include "walk/walk.h"

namespace fs = std::filesystem;

namespace {

// A row measured through the one road, with the scan's book; emptied likewise.
std::int64_t measure_row(const junk::Row& row, junk::NameBook* book) {
    junk::RowRun run;
    run.names = book;
    return junk::run_row(row, run).bytes;
}

std::int64_t empty_row(const junk::Row& row) {
    junk::RowRun run;
    run.action = junk::RowAction::empty;
    return junk::run_row(row, run).bytes;
}

std::vector<std::string> entries_of(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    return names;
}

// A folder of the kind a temp folder becomes: nested files, links to files and folders outside,
// dangling links, an empty folder and a pipe. Regular files inside hold 7000 bytes.
struct JunkFixture {
    TempTree tree;
    fs::path loc = tree.dir("loc");
    fs::path outside = tree.dir("outside");

    JunkFixture() {
        tree.file("loc/a.bin", 1000);
        tree.file("loc/sub/b.bin", 2000);
        tree.file("loc/sub/deeper/c.bin", 4000);
        tree.file("outside/big.bin", 1000000);
        tree.file("outside/dir/keep.bin", 300);
        tree.link("loc/link-to-big", outside / "big.bin");
        tree.link("loc/dangling", tree / "nowhere");
        tree.link("loc/dir-link", outside / "dir");
        tree.link("loc/sub/deeper/link-to-big", outside / "big.bin");
        tree.link("loc/sub/dangling", tree / "nowhere");
        tree.link("loc/sub/dir-link", outside / "dir");
        tree.dir("loc/empty/emptier");
        ::mkfifo((loc / "sub/pipe").c_str(), 0600);
    }

    void expect_outside_untouched() const {
        EXPECT_EQ(fs::file_size(outside / "big.bin"), 1000000u);
        EXPECT_EQ(fs::file_size(outside / "dir/keep.bin"), 300u);
        EXPECT_EQ(entries_of(outside).size(), 2u);
    }
};

TEST(DirSize, CountsRegularFilesOnlyAndNeverFollowsLinks) {
    JunkFixture f;
    EXPECT_EQ(junk::dir_size(f.loc), 7000);
    EXPECT_EQ(junk::dir_size(f.loc / "sub"), 6000);
    EXPECT_EQ(junk::dir_size(f.loc / "empty"), 0);
}

TEST(DirSize, MissingOrUnusableLocationsMeasureZero) {
    JunkFixture f;
    const fs::path cases[] = {
        "",                   // an unset location
        f.tree / "missing",   //
        f.loc / "a.bin",      // a file, not a folder
        f.loc / "dir-link",   // a link to a folder: never followed
        f.loc / "dir-link/",  //
        f.loc / "sub/../sub", // not canonical: the engine never resolves a path itself
        "relative",           //
    };
    for (const fs::path& p : cases) {
        EXPECT_EQ(junk::dir_size(p), 0) << p;
        EXPECT_EQ(junk::clean_dir(p), 0) << p;
    }
    f.expect_outside_untouched();
    EXPECT_EQ(junk::dir_size(f.loc), 7000);
}

TEST(CleanDir, EmptiesTheFolderCountsWhatWentAndLeavesLinkTargets) {
    JunkFixture f;
    EXPECT_EQ(junk::clean_dir(f.loc), 7000); // the links count nothing, the files all they held
    EXPECT_TRUE(fs::is_directory(f.loc));
    // Only the pipe stays, a running program's, and the folder that holds it.
    EXPECT_EQ(entries_of(f.loc), std::vector<std::string>{"sub"});
    EXPECT_EQ(entries_of(f.loc / "sub"), std::vector<std::string>{"pipe"});
    f.expect_outside_untouched();
    EXPECT_EQ(junk::clean_dir(f.loc), 0); // nothing left to free
}

// A socket a program listens on and a pipe it reads are never removed, however old their times: they
// hold no bytes, and removing them breaks the program (an X server's socket, a service's pipe).
TEST(CleanDir, SocketsAndPipesStayWhateverTheirAge) {
    TempTree tree;
    const fs::path loc = tree.dir("loc");
    tree.file("loc/deep/old.tmp", 3000);
    ::mkfifo((loc / "deep/fifo").c_str(), 0600);
    const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listening, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socket_path = (loc / "X0").string();
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    std::copy(socket_path.begin(), socket_path.end(), address.sun_path);
    ASSERT_EQ(::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    for (const char* name : {"loc/deep/old.tmp", "loc/deep/fifo", "loc/X0"}) {
        const timespec old[2] = {{946684800, 0}, {946684800, 0}}; // 2000-01-01
        ::utimensat(AT_FDCWD, (tree / name).c_str(), old, AT_SYMLINK_NOFOLLOW);
    }
    const junk::WalkResult result = junk::empty_folder(loc, {});
    EXPECT_EQ(result.bytes, 3000);
    EXPECT_FALSE(fs::exists(loc / "deep/old.tmp"));
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(loc / "deep/fifo")));
    EXPECT_TRUE(fs::is_socket(fs::symlink_status(loc / "X0")));
    ::close(listening);
}

TEST(CleanDir, LinkDirectlyInsideIsRemovedAndCountsNothing) {
    JunkFixture f;
    const fs::path loc = f.tree.dir("only-links");
    f.tree.link("only-links/big", f.outside / "big.bin");
    f.tree.link("only-links/folder", f.outside / "dir");
    f.tree.link("only-links/dangling", f.tree / "nowhere");
    EXPECT_EQ(junk::dir_size(loc), 0);
    EXPECT_EQ(junk::clean_dir(loc), 0);
    EXPECT_TRUE(entries_of(loc).empty());
    f.expect_outside_untouched();
}

TEST(CleanDir, NamesThatAreNotText) {
    TempTree tree;
    const fs::path loc = tree.dir("loc");
    const std::string names[] = {
        "bad-\xff\xfe-utf8", "new\nline", std::string(255, 'x'), "\x01\x02", " leading space", "-dash",
    };
    for (const std::string& name : names) {
        tree.file(fs::path("loc") / name, 10);
        tree.file(fs::path("loc") / ("dir " + name.substr(0, 200)) / name, 100);
    }
    EXPECT_EQ(junk::dir_size(loc), 6 * 110);
    EXPECT_EQ(junk::clean_dir(loc), 6 * 110);
    EXPECT_TRUE(entries_of(loc).empty());
}

// Entries the cleaning user may not delete: a folder that is not theirs to write to, and (as
// root, the real case) another user's file in a sticky temp folder. As root the clean runs in a
// child that has become "nobody", because root may delete anything.
TEST(CleanDir, UndeletableFilesStayAndAreNotCounted) {
    TempTree tree;
    const bool root = ::geteuid() == 0;
    const fs::path loc = tree.dir("loc");
    tree.file("loc/mine.bin", 1000);
    tree.file("loc/sub/big.bin", 95000);
    tree.file("loc/sub/locked/keep.bin", 5000);
    if (root) {
        tree.file("loc/roots.bin", 2000);
        for (const auto& e : fs::recursive_directory_iterator(loc))
            ASSERT_EQ(::lchown(e.path().c_str(), NOBODY, NOBODY), 0);
        ASSERT_EQ(::lchown((loc / "sub/locked").c_str(), 0, 0), 0);
        ASSERT_EQ(::lchown((loc / "sub/locked/keep.bin").c_str(), 0, 0), 0);
        ASSERT_EQ(::lchown((loc / "roots.bin").c_str(), 0, 0), 0);
        fs::permissions(tree.root(), fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
        fs::permissions(loc, fs::perms::all | fs::perms::sticky_bit); // like /tmp
    }
    fs::permissions(loc / "sub/locked",
                    fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read | fs::perms::others_exec);

    const std::optional<std::int64_t> freed = in_child([&] { return junk::clean_dir(loc); }, root);
    ASSERT_TRUE(freed.has_value()) << "the clean could not run as an unprivileged user";
    EXPECT_EQ(*freed, 96000); // mine.bin and sub/big.bin: exactly what went
    EXPECT_FALSE(tree.exists("loc/mine.bin"));
    EXPECT_FALSE(tree.exists("loc/sub/big.bin"));
    EXPECT_EQ(fs::file_size(loc / "sub/locked/keep.bin"), 5000u); // its folders stay with it
    if (root) {
        EXPECT_EQ(fs::file_size(loc / "roots.bin"), 2000u);
    }
    EXPECT_EQ(junk::dir_size(loc), root ? 7000 : 5000);
}

TEST(Thumbnails, NameRule) {
    struct Case {
        const char* name;
        bool is_cache;
    };
    const Case cases[] = {
        {"thumbcache_256.db", true},      {"THUMBCACHE_256.DB", true}, {"thumbcache_idx.db", true},
        {"ThumbCache_sr.Db", true},       {"thumbcache_.db", true},    {"iconcache_32.db", false},
        {"thumbcache_256.db.bak", false}, {"thumbcache.db", false},    {"thumbcache_256.dbx", false},
        {"xthumbcache_256.db", false},    {"thumbcache_db", false},    {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(junk::is_thumbnail_cache_name(c.name), c.is_cache) << c.name;
}

TEST(Thumbnails, MeasuresAndDeletesOnlyCacheFiles) {
    TempTree tree;
    const fs::path explorer = tree.dir("Explorer");
    tree.file("Explorer/thumbcache_256.db", 300);
    tree.file("Explorer/THUMBCACHE_1024.DB", 4000);
    tree.file("Explorer/iconcache_32.db", 50000);
    tree.file("Explorer/thumbcache_256.db.bak", 600000);
    tree.file("Explorer/thumbcache_dir.db/inner", 7000000); // a folder, not a cache file
    tree.sparse_file("big", 80000000);
    tree.link("Explorer/thumbcache_link.db", tree / "big");

    EXPECT_EQ(junk::thumbnail_size(explorer), 4300);
    EXPECT_EQ(junk::clean_thumbnails(explorer), 4300);
    EXPECT_EQ(junk::thumbnail_size(explorer), 0);
    EXPECT_FALSE(tree.exists("Explorer/thumbcache_256.db"));
    EXPECT_FALSE(tree.exists("Explorer/THUMBCACHE_1024.DB"));
    EXPECT_FALSE(tree.exists("Explorer/thumbcache_link.db")); // the link goes, its target stays
    EXPECT_EQ(fs::file_size(tree / "big"), 80000000u);
    EXPECT_TRUE(tree.exists("Explorer/iconcache_32.db"));
    EXPECT_TRUE(tree.exists("Explorer/thumbcache_256.db.bak"));
    EXPECT_TRUE(tree.exists("Explorer/thumbcache_dir.db/inner"));

    EXPECT_EQ(junk::thumbnail_size(""), 0);
    EXPECT_EQ(junk::clean_thumbnails(tree / "missing"), 0);
}

TEST(RecycleBin, NeutralOffWindows) {
    EXPECT_EQ(junk::recycle_bin_size(), 0);
    EXPECT_EQ(junk::empty_recycle_bin(), 0);
}

// The table's operations reach the locations the process environment names. In a child, so the
// locations are resolved from this environment however the tests are run.
TEST(Items, OperationsUseTheLocationsOfTheEnvironment) {
    TempTree tree(open_temp_folder());
    tree.file("temp/a.bin", 1234);
    tree.file("temp/sub/b.bin", 766);
    tree.dir("home");
    const auto result = in_child([&]() -> std::int64_t {
        ::setenv("TEMP", (tree / "temp").c_str(), 1);
        ::setenv("HOME", (tree / "home").c_str(), 1);
        for (const char* name : {"TMPDIR", "TMP", "WINDIR", "LOCALAPPDATA", "APPDATA"})
            ::unsetenv(name);
        std::int64_t measured[7];
        junk::NameBook book;
        for (std::size_t i = 0; i < 7; ++i)
            measured[i] = measure_row(junk::rows()[i], &book);
        const std::int64_t freed = empty_row(junk::rows()[0]);
        // Only "User Temp" leads anywhere off Windows; pack the answer into one number.
        const bool others_zero = measured[1] + measured[2] + measured[3] + measured[4] + measured[5] + measured[6] == 0;
        return others_zero ? measured[0] * 10000 + freed : -1;
    });
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, 2000 * 10000 + 2000);
    EXPECT_TRUE(entries_of(tree / "temp").empty());
}

} // namespace

namespace {

// `rm -rf` takes a path with a "." part as it takes "..": neither is a folder of its own. The
// clean refuses both, so "d/." never empties d.
TEST(CleanDir, DotPartsAreRefusedLikeDotDot) {
    TempTree tree;
    const fs::path loc = tree.dir("loc");
    tree.file("loc/sub/keep.bin", 1000);
    for (const char* suffix : {"/.", "/./", "/./sub", "/sub/.", "/..", "/sub/..", "/sub/../"}) {
        const fs::path asked(loc.string() + suffix);
        EXPECT_EQ(junk::dir_size(asked), 0) << asked;
        EXPECT_EQ(junk::clean_dir(asked), 0) << asked;
        EXPECT_TRUE(tree.exists("loc/sub/keep.bin")) << asked;
    }
    EXPECT_EQ(junk::clean_dir(loc), 1000); // the plain path still empties
}

// A folder its owner may not list (mode 0, or 0333) goes when it is empty, with the folders above
// it, as with `rm -rf`; one that holds something stays. Run unprivileged (as nobody under root,
// who could list anything).
TEST(CleanDir, EmptyFoldersThatCannotBeListedGo) {
    TempTree tree;
    const bool root = ::geteuid() == 0;
    const fs::path loc = tree.dir("loc");
    tree.dir("loc/mode0");
    tree.dir("loc/mode333");
    tree.dir("loc/up/down/mode0");
    tree.file("loc/full333/keep.bin", 1000);
    tree.file("loc/plain.bin", 2000);
    if (root) {
        for (const auto& e : fs::recursive_directory_iterator(loc))
            ASSERT_EQ(::lchown(e.path().c_str(), NOBODY, NOBODY), 0);
        ASSERT_EQ(::lchown(loc.c_str(), NOBODY, NOBODY), 0);
        fs::permissions(tree.root(), fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
    }
    const auto wx = fs::perms::owner_write | fs::perms::owner_exec;
    fs::permissions(loc / "mode0", fs::perms::none);
    fs::permissions(loc / "up/down/mode0", fs::perms::none);
    fs::permissions(loc / "mode333", wx | fs::perms::group_write | fs::perms::group_exec | fs::perms::others_write |
                                         fs::perms::others_exec);
    fs::permissions(loc / "full333", wx);

    const std::optional<std::int64_t> freed = in_child([&] { return junk::clean_dir(loc); }, root);
    ASSERT_TRUE(freed.has_value()) << "the clean could not run as an unprivileged user";
    EXPECT_EQ(*freed, 2000);
    for (const char* gone : {"loc/mode0", "loc/mode333", "loc/up", "loc/plain.bin"})
        EXPECT_FALSE(tree.exists(gone)) << gone;
    EXPECT_TRUE(tree.exists("loc/full333/keep.bin"));
}

} // namespace
