// The walk against a local attacker who swaps folders for links while a privileged clean runs,
// and against trees built to exhaust it: mounts inside, great depth, many runs.

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "child_process.h"
#include "operations.h"
#include "temp_tree.h"
#include "walk/race_hook.h"

namespace fs = std::filesystem;
using junk::race_hook::Point;

namespace {

// Resets the engine's test knobs whatever a test did.
struct HookGuard {
    ~HookGuard() {
        junk::race_hook::set_hook(nullptr, nullptr);
        junk::race_hook::set_max_threads(0);
        junk::race_hook::set_use_openat2(true);
    }
};

fs::path path_of_fd(int fd) {
    return fs::read_symlink("/proc/self/fd/" + std::to_string(fd));
}

// What the victim folder holds: every file with its size.
std::set<std::string> victim_files(const fs::path& victim) {
    std::set<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(victim))
        if (e.is_regular_file())
            files.insert(e.path().lexically_relative(victim).string() + ":" + std::to_string(e.file_size()));
    return files;
}

// ---- One swap exactly between a check and its use -------------------------------------------

// At the moment the walk is about to open `target`, the attacker renames it away and puts a link
// to the victim folder in its place.
struct Swap {
    fs::path target;
    fs::path victim;
    std::atomic<bool> fired{false};
};

void swap_hook(Point point, int dirfd, const char* name, void* context) {
    auto* swap = static_cast<Swap*>(context);
    if (point == Point::climb)
        return;
    const fs::path seen = dirfd < 0 ? fs::path(name) : path_of_fd(dirfd) / name;
    if (seen != swap->target || swap->fired.exchange(true))
        return;
    fs::rename(swap->target, swap->target.string() + ".moved");
    fs::create_directory_symlink(swap->victim, swap->target);
}

// A path-based deleter of the usual kind: it checks an entry, then uses its path. It calls the
// hook between the two as the engine does, to show that the swap redirects such a deleter.
std::int64_t naive_clean_with_hook(const fs::path& dir, Swap& swap) {
    std::int64_t freed = 0;
    std::function<void(const fs::path&)> walk = [&](const fs::path& folder) {
        const std::vector<fs::directory_entry> entries{fs::directory_iterator(folder), fs::directory_iterator()};
        std::error_code ec;
        for (const auto& e : entries) {
            if (fs::is_symlink(e.symlink_status())) {
                fs::remove(e.path(), ec);
            } else if (fs::is_directory(e.symlink_status())) {
                swap_hook(Point::descend, -1, e.path().c_str(), &swap);
                walk(e.path());
                fs::remove(e.path(), ec);
            } else {
                freed += static_cast<std::int64_t>(e.file_size());
                fs::remove(e.path(), ec);
            }
        }
    };
    if (!fs::is_directory(fs::symlink_status(dir)))
        return 0;
    swap_hook(Point::open_location, -1, dir.c_str(), &swap);
    std::error_code ec;
    if (fs::is_directory(dir, ec))
        walk(dir);
    return freed;
}

TEST(RaceHook, SwapAtEachCheckThenUsePointNeverReachesTheVictim) {
    HookGuard guard;
    struct Case {
        const char* what;
        const char* target;
        bool openat2;
        std::int64_t freed; // what was inside before the swapped folder
        bool link_stays;    // a link inside is removed; the location itself is never touched
    };
    const Case cases[] = {
        {"the location itself", "loc", true, 0, true},
        {"the location itself, opened folder by folder", "loc", false, 0, true},
        {"a child folder", "loc/child", true, 10, false},
        {"a grandchild folder", "loc/child/grandchild", true, 30, false},
    };
    for (const Case& c : cases) {
        for (const bool naive : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (naive ? ", naive deleter" : ", engine"));
            TempTree tree;
            const fs::path loc = tree.dir("loc");
            tree.file("loc/top.bin", 10);
            tree.file("loc/child/c.bin", 20);
            tree.file("loc/child/grandchild/g.bin", 40);
            const fs::path victim = tree.dir("victim");
            tree.file("victim/v1.bin", 1000);
            tree.file("victim/sub/v2.bin", 2000);
            const std::set<std::string> before = victim_files(victim);

            Swap swap;
            swap.target = tree / c.target;
            swap.victim = victim;
            if (naive) {
                naive_clean_with_hook(loc, swap);
                EXPECT_TRUE(swap.fired);
                EXPECT_NE(victim_files(victim), before) << "the harness must catch a deleter that follows";
            } else {
                junk::race_hook::set_use_openat2(c.openat2);
                junk::race_hook::set_hook(swap_hook, &swap);
                const std::int64_t freed = junk::clean_dir(loc);
                junk::race_hook::set_hook(nullptr, nullptr);
                EXPECT_TRUE(swap.fired);
                EXPECT_EQ(victim_files(victim), before);
                EXPECT_EQ(fs::is_symlink(swap.target), c.link_stays);
                EXPECT_EQ(freed, c.freed);
            }
        }
    }
}

// A folder moved out from under a deep walk: climbing back through ".." must not land in the
// place it was moved to and go on there.
TEST(RaceHook, ClimbBackChecksItLandsWhereItCameFrom) {
    HookGuard guard;
    junk::race_hook::set_max_threads(1); // one deep stack, so the walk climbs back up through ".."
    TempTree tree;
    const fs::path loc = tree.dir("loc");
    const fs::path victim = tree.dir("victim");
    constexpr int SIBLINGS = 20;
    for (int i = 0; i < SIBLINGS; ++i) {
        tree.file("loc/p/data" + std::to_string(i) + "/f.bin", 100);
        tree.file("victim/data" + std::to_string(i) + "/precious.bin", 5000);
    }
    // A chain deep enough that the walk closes p's descriptor on the way down. Its name is picked
    // so that p still has folders to visit after it, whatever order the file system lists them in.
    std::string chain;
    for (int attempt = 0; attempt < 50 && chain.empty(); ++attempt) {
        const std::string name = "chain" + std::to_string(attempt);
        fs::path deep = tree.dir("loc/p/" + name);
        int listed_after = -1;
        for (const auto& e : fs::directory_iterator(loc / "p"))
            listed_after = e.path().filename() == name ? 0 : listed_after < 0 ? -1 : listed_after + 1;
        if (listed_after > 0)
            chain = name;
        else
            fs::remove(deep);
    }
    ASSERT_FALSE(chain.empty());
    fs::path deep = loc / "p" / chain;
    for (int level = 0; level < 40; ++level)
        deep /= "d";
    tree.file(deep.lexically_relative(tree.root()) / "leaf.bin", 1);
    const std::set<std::string> before = victim_files(victim);

    struct Move {
        fs::path chain, victim;
        std::atomic<bool> fired{false};
    } move{loc / "p" / chain, victim};
    junk::race_hook::set_hook(
        [](Point point, int dirfd, const char*, void* context) {
            auto* m = static_cast<Move*>(context);
            if (point != Point::climb || path_of_fd(dirfd) != m->chain || m->fired.exchange(true))
                return;
            fs::rename(m->chain, m->victim / m->chain.filename()); // now ".." of the chain is the victim
        },
        &move);
    junk::clean_dir(loc);
    junk::race_hook::set_hook(nullptr, nullptr);

    ASSERT_TRUE(move.fired) << "the walk never climbed back from the chain";
    std::set<std::string> after = victim_files(victim);
    std::erase_if(after, [&](const std::string& f) { return f.starts_with(chain); });
    EXPECT_EQ(after, before);
}

// ---- An attacker thread swapping folders while cleans run --------------------------------------

void build_stress_tree(const TempTree& tree) {
    for (int a = 0; a < 6; ++a)
        for (int s = 0; s < 4; ++s)
            for (int f = 0; f < 4; ++f)
                tree.file("loc/a" + std::to_string(a) + "/s" + std::to_string(s) + "/t/f" + std::to_string(f), 64);
}

void run_stress(int iterations) {
    TempTree tree;
    const fs::path loc = tree / "loc";
    const fs::path victim = tree.dir("victim");
    for (int i = 0; i < 8; ++i)
        tree.file("victim/v" + std::to_string(i) + "/keep.bin", 1000 + i);
    const std::set<std::string> before = victim_files(victim);

    std::vector<fs::path> targets;
    for (int a = 0; a < 6; ++a) {
        targets.push_back(loc / ("a" + std::to_string(a)));
        for (int s = 0; s < 4; ++s)
            targets.push_back(loc / ("a" + std::to_string(a)) / ("s" + std::to_string(s)));
    }

    int swaps = 0;
    for (int i = 0; i < iterations; ++i) {
        build_stress_tree(tree);
        std::atomic<bool> stop{false};
        std::atomic<int> done{0};
        std::thread attacker([&] {
            unsigned k = static_cast<unsigned>(i);
            while (!stop.load(std::memory_order_relaxed)) {
                const fs::path& target = targets[k++ % targets.size()];
                std::error_code ec;
                fs::rename(target, target.string() + ".away" + std::to_string(k), ec);
                if (!ec) {
                    fs::create_directory_symlink(victim, target, ec);
                    done.fetch_add(1, std::memory_order_relaxed);
                }
            }
        });
        junk::clean_dir(loc);
        junk::dir_size(loc);
        stop = true;
        attacker.join();
        swaps += done.load();
        ASSERT_EQ(victim_files(victim), before) << "iteration " << i;
        fs::remove_all(loc); // never follows the links the attacker left
    }
    EXPECT_GT(swaps, 0);
}

TEST(RaceStress, AttackerSwappingFoldersForLinksNeverCostsAVictimFile) {
    run_stress(40);
}

TEST(RaceStressLong, ThousandIterations) {
    run_stress(1000);
}

// ---- Mounts, depth, descriptors ---------------------------------------------------------------

// A tmpfs and a bind mount of an outside folder inside the location: neither is entered, counted
// or removed. Runs in a private mount namespace so nothing can leak out of the test.
TEST(Mounts, MountsInsideTheLocationAreLeftAlone) {
    TempTree tree;
    const fs::path loc = tree.dir("loc");
    tree.file("loc/own.bin", 1000);
    tree.file("loc/sub/own.bin", 2000);
    tree.dir("loc/tmpfs");
    tree.dir("loc/sub/bind");
    const fs::path victim = tree.dir("victim");
    tree.file("victim/keep.bin", 300);

    constexpr std::int64_t CANNOT_MOUNT = -1;
    const auto result = in_child([&]() -> std::int64_t {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", (loc / "tmpfs").c_str(), "tmpfs", 0, "size=1m") != 0 ||
            ::mount(victim.c_str(), (loc / "sub/bind").c_str(), nullptr, MS_BIND, nullptr) != 0)
            return CANNOT_MOUNT;
        const int fd = ::open((loc / "tmpfs/inside.bin").c_str(), O_CREAT | O_WRONLY, 0600);
        static const char data[50000] = {};
        if (fd < 0 || ::write(fd, data, sizeof data) != sizeof data)
            return CANNOT_MOUNT;
        ::close(fd);
        const std::int64_t measured = junk::dir_size(loc);
        const std::int64_t in_mount = junk::dir_size(loc / "tmpfs"); // a mount is fine as the location
        const std::int64_t freed = junk::clean_dir(loc);
        const bool stayed = fs::exists(loc / "tmpfs/inside.bin") && fs::exists(loc / "sub/bind/keep.bin");
        // measured, the mount's own size and freed, packed: 3000 | 50000 | 3000 | 1.
        return ((measured * 100000 + in_mount) * 10000 + freed) * 10 + (stayed ? 1 : 0);
    });
    ASSERT_TRUE(result.has_value());
    if (*result == CANNOT_MOUNT)
        GTEST_SKIP() << "cannot mount here (needs root and mount namespaces)";
    EXPECT_EQ(*result, ((3000LL * 100000 + 50000) * 10000 + 3000) * 10 + 1);
    EXPECT_EQ(fs::file_size(victim / "keep.bin"), 300u);
    EXPECT_FALSE(tree.exists("loc/own.bin"));
    EXPECT_TRUE(tree.exists("loc/sub/bind")); // the mount points themselves stay
    EXPECT_TRUE(tree.exists("loc/tmpfs"));
}

struct OpenFileLimit {
    explicit OpenFileLimit(rlim_t soft) {
        ::getrlimit(RLIMIT_NOFILE, &saved);
        rlimit lowered = saved;
        lowered.rlim_cur = soft;
        ::setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~OpenFileLimit() { ::setrlimit(RLIMIT_NOFILE, &saved); }
    rlimit saved{};
};

// Deeper than PATH_MAX can name, with 1024 descriptors: measured and removed in full, on one
// thread (one long stack, climbing back through "..") and on several (folders handed around).
TEST(Depth, FiveThousandLevelsWithTheOpenFileLimitAt1024) {
    HookGuard guard;
    for (const int threads : {1, 0}) {
        SCOPED_TRACE(threads == 1 ? "one thread" : "default threads");
        junk::race_hook::set_max_threads(threads);
        TempTree tree;
        const fs::path loc = tree.dir("loc");
        int fd = ::open(loc.c_str(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(fd, 0);
        for (int level = 0; level < 5000; ++level) {
            if (level % 500 == 0) {
                const int file = ::openat(fd, "f", O_CREAT | O_WRONLY, 0600);
                ASSERT_GE(file, 0);
                ASSERT_EQ(::write(file, "0123456789", 10), 10);
                ::close(file);
            }
            ASSERT_EQ(::mkdirat(fd, "d", 0755), 0);
            const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
            ::close(fd);
            fd = next;
            ASSERT_GE(fd, 0);
        }
        ::close(fd);

        OpenFileLimit limit(1024);
        EXPECT_EQ(junk::dir_size(loc), 100);
        EXPECT_EQ(junk::clean_dir(loc), 100);
        EXPECT_FALSE(tree.exists("loc/d"));
    }
}

int open_descriptors() {
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

TEST(Descriptors, TenThousandSmallCleansLeakNothing) {
    TempTree tree;
    const fs::path loc = tree.dir("loc");
    const int before = open_descriptors();
    for (int i = 0; i < 10000; ++i) {
        // Every hundredth tree is wide enough for the walk to start its threads.
        const int folders = i % 100 == 0 ? 12 : 1;
        for (int d = 0; d < folders; ++d) {
            const fs::path sub = loc / ("s" + std::to_string(d));
            ::mkdir(sub.c_str(), 0755);
            const int file = ::open((sub / "f").c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
            ASSERT_EQ(::write(file, "abc", 3), 3);
            ::close(file);
        }
        ::close(::open((loc / "top").c_str(), O_CREAT | O_WRONLY, 0600));
        ASSERT_EQ(junk::dir_size(loc), 3 * folders) << i;
        ASSERT_EQ(junk::clean_dir(loc), 3 * folders) << i;
    }
    EXPECT_EQ(open_descriptors(), before);
    EXPECT_TRUE(fs::is_empty(loc));
}

// A wide tree walked by several threads gives the same answers as one thread.
TEST(Threads, WideTreeSameAnswerOnAnyNumberOfThreads) {
    HookGuard guard;
    for (const int threads : {1, 2, 4}) {
        SCOPED_TRACE(threads);
        junk::race_hook::set_max_threads(threads);
        TempTree tree;
        std::int64_t expected = 0;
        for (int a = 0; a < 30; ++a)
            for (int b = 0; b < 5; ++b)
                for (int f = 0; f < 3; ++f) {
                    const std::int64_t size = 1 + a * 100 + b * 10 + f;
                    tree.file("loc/" + std::to_string(a) + "/" + std::to_string(b) + "/" + std::to_string(f),
                              static_cast<std::uintmax_t>(size));
                    expected += size;
                }
        tree.link("loc/0/0/link", tree / "loc/1");
        EXPECT_EQ(junk::dir_size(tree / "loc"), expected);
        EXPECT_EQ(junk::clean_dir(tree / "loc"), expected);
        EXPECT_TRUE(fs::is_empty(tree / "loc"));
    }
}

} // namespace
