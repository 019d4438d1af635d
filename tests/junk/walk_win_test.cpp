// The std::filesystem walker used on Windows, on trees the test builds beside itself.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include <process.h>

#include "operations.h"

namespace fs = std::filesystem;

namespace {

class WinTree final {
public:
    WinTree() {
        static int counter = 0;
        _root = fs::temp_directory_path() /
                ("dustrova-test-" + std::to_string(::_getpid()) + "-" + std::to_string(++counter));
        fs::remove_all(_root);
        fs::create_directories(_root);
    }
    ~WinTree() {
        std::error_code ec;
        for (const auto& e : fs::recursive_directory_iterator(_root, ec))
            fs::permissions(e.path(), fs::perms::owner_write, fs::perm_options::add, ec);
        fs::remove_all(_root, ec);
    }
    WinTree(const WinTree&) = delete;
    WinTree& operator=(const WinTree&) = delete;

    fs::path operator/(const fs::path& rel) const { return _root / rel; }

    fs::path file(const fs::path& rel, std::uintmax_t size) const {
        const fs::path p = _root / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary).flush();
        fs::resize_file(p, size);
        return p;
    }

private:
    fs::path _root;
};

TEST(WindowsWalk, MeasuresAndEmptiesNestedFolders) {
    WinTree tree;
    tree.file("loc/a.bin", 1000);
    tree.file("loc/sub/b.bin", 2000);
    tree.file("loc/sub/deeper/c.bin", 4000);
    fs::create_directories(tree / "loc/empty");
    tree.file("outside/big.bin", 500000);
    EXPECT_EQ(junk::dir_size(tree / "loc"), 7000);
    EXPECT_EQ(junk::clean_dir(tree / "loc"), 7000);
    EXPECT_TRUE(fs::is_directory(tree / "loc"));
    EXPECT_TRUE(fs::is_empty(tree / "loc"));
    EXPECT_EQ(fs::file_size(tree / "outside/big.bin"), 500000u);
    EXPECT_EQ(junk::dir_size(tree / "missing"), 0);
    EXPECT_EQ(junk::clean_dir(""), 0);
}

TEST(WindowsWalk, ReadOnlyFileStaysWithItsFolderAndIsNotCounted) {
    WinTree tree;
    tree.file("loc/sub/big.bin", 95000);
    const fs::path locked = tree.file("loc/sub/keep.bin", 5000);
    fs::permissions(locked, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    EXPECT_EQ(junk::clean_dir(tree / "loc"), 95000);
    EXPECT_EQ(fs::file_size(locked), 5000u);
    EXPECT_FALSE(fs::exists(tree / "loc/sub/big.bin"));
}

TEST(WindowsWalk, ThumbnailCacheFiles) {
    WinTree tree;
    tree.file("Explorer/thumbcache_256.db", 300);
    tree.file("Explorer/THUMBCACHE_1024.DB", 4000);
    tree.file("Explorer/iconcache_32.db", 50000);
    tree.file("Explorer/thumbcache_256.db.bak", 600000);
    EXPECT_EQ(junk::thumbnail_size(tree / "Explorer"), 4300);
    EXPECT_EQ(junk::clean_thumbnails(tree / "Explorer"), 4300);
    EXPECT_TRUE(fs::exists(tree / "Explorer/iconcache_32.db"));
    EXPECT_TRUE(fs::exists(tree / "Explorer/thumbcache_256.db.bak"));
}

} // namespace
