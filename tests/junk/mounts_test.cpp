// The mount table a process judges its places by: read once and kept, yet never behind the kernel's.
// Each case runs in a forked child with a mount namespace of its own, so its mounts touch nothing else.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include <sys/mount.h>

#include "child_process.h"
#include "place/mounts_posix.h"
#include "place/place.h"
#include "temp_tree.h"

namespace fs = std::filesystem;
using junk::detail::read_mounts;

namespace {

bool listed(const fs::path& point) {
    const auto mounts = read_mounts();
    return std::any_of(mounts.begin(), mounts.end(), [&](const auto& m) { return m.point == point.string(); });
}

struct MountCase {
    const char* what;
    // In the child, after a first read; the text it returns is compared with `expected`.
    std::function<std::string(const fs::path& dir)> body;
    const char* expected;
};

} // namespace

TEST(Mounts, TheTableFollowsEveryChangeAfterAnEarlierRead) {
    const MountCase cases[] = {
        {"a tmpfs mounted, then unmounted",
         [](const fs::path& dir) {
             std::string seen = listed(dir / "m") ? "before " : "";
             if (::mount("tmpfs", (dir / "m").c_str(), "tmpfs", 0, "size=1m") != 0)
                 return std::string("cannot");
             seen += listed(dir / "m") ? "mounted " : "missed ";
             ::umount((dir / "m").c_str());
             seen += listed(dir / "m") ? "stale" : "gone";
             return seen;
         },
         "mounted gone"},
        {"a bind mount of a folder, listed with its root",
         [](const fs::path& dir) {
             fs::create_directories(dir / "src/inner");
             if (::mount((dir / "src/inner").c_str(), (dir / "m").c_str(), nullptr, MS_BIND, nullptr) != 0)
                 return std::string("cannot");
             const auto mounts = read_mounts();
             const auto it = std::find_if(mounts.begin(), mounts.end(),
                                          [&](const auto& m) { return m.point == (dir / "m").string(); });
             return it == mounts.end() ? std::string("missed") : "root ends " + fs::path(it->root).filename().string();
         },
         "root ends inner"},
        {"a mount point with a space and a tab, which the kernel writes escaped",
         [](const fs::path& dir) {
             const fs::path odd = dir / "a b\tc";
             fs::create_directories(odd);
             if (::mount("tmpfs", odd.c_str(), "tmpfs", 0, "size=1m") != 0)
                 return std::string("cannot");
             return std::string(listed(odd) ? "listed" : "missed");
         },
         "listed"},
        {"a bind mount judged as the folder it shows",
         [](const fs::path& dir) {
             // The climb from a mount's root reads the table; the bind mount comes after that read.
             if (junk::OpenPlace::open_location(dir).parent().is_open() == false)
                 return std::string("no climb");
             fs::create_directories(dir / "src/inner");
             if (::mount((dir / "src/inner").c_str(), (dir / "m").c_str(), nullptr, MS_BIND, nullptr) != 0)
                 return std::string("cannot");
             const junk::OpenPlace up = junk::OpenPlace::open_location(dir / "m").parent();
             return up.is_open() ? "above is " + fs::path(up.final_path()).filename().string() : std::string("unknown");
         },
         "above is src"},
    };
    // The test process reads first, so a child starts with a table of another namespace in hand.
    ASSERT_FALSE(read_mounts().empty());
    for (const MountCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempTree tree;
        const fs::path dir = tree.dir("d");
        tree.dir("d/m");
        const auto result = in_child_text([&]() -> std::string {
            if (!enter_private_mounts() || ::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=1m") != 0)
                return "cannot";
            fs::create_directories(dir / "m");
            read_mounts();
            return c.body(dir);
        });
        ASSERT_TRUE(result.has_value());
        if (*result == "cannot")
            GTEST_SKIP() << "cannot mount here (needs root or user namespaces)";
        EXPECT_EQ(*result, c.expected);
    }
}
