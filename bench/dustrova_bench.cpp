// Calls the engine directly for bench/run.sh, and builds the synthetic trees it measures.
//
//   dustrova_bench make-tree DIR FILES FOLDERS DEPTH [MAX_SIZE]
//                                                       a deterministic tree of small files (below
//                                                       MAX_SIZE bytes each, 8192 by default)
//   dustrova_bench make-chain DIR DEPTH                 folders DEPTH deep, one small file in each
//   dustrova_bench size DIR                            dir_size
//   dustrova_bench clean DIR                           clean_dir
//
// size and clean print "<bytes> <seconds> <peak RSS in KiB>" on one line.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "junk/operations.h"
#include "junk/walk/race_hook.h"

namespace fs = std::filesystem;

namespace {

// A small fixed generator, so every run builds the same tree.
struct Lcg {
    std::uint64_t state = 0x2545F4914F6CDD1DULL;
    std::uint32_t next() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::uint32_t>(state >> 33);
    }
};

int make_tree(const fs::path& root, long files, long folders, int max_depth, std::size_t max_size) {
    std::error_code ec;
    fs::create_directories(root, ec);
    Lcg rng;
    std::vector<std::string> paths{root.string()};
    std::vector<int> depth{0};
    for (long i = 1; i < folders; ++i) {
        std::size_t parent = rng.next() % paths.size();
        if (depth[parent] >= max_depth)
            parent = 0;
        paths.push_back(paths[parent] + "/d" + std::to_string(i));
        depth.push_back(depth[parent] + 1);
        if (::mkdir(paths.back().c_str(), 0755) != 0) {
            std::perror(paths.back().c_str());
            return 1;
        }
    }
    static char content[8192];
    for (long i = 0; i < files; ++i) {
        const std::string path = paths[rng.next() % paths.size()] + "/f" + std::to_string(i) + ".tmp";
        const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        const std::size_t size = rng.next() % std::min(max_size, sizeof content);
        if (fd < 0 || ::write(fd, content, size) != static_cast<ssize_t>(size)) {
            std::perror(path.c_str());
            return 1;
        }
        ::close(fd);
    }
    return 0;
}

// Made relative to each new folder, so no path ever grows with the depth.
int make_chain(const fs::path& root, long depth) {
    std::error_code ec;
    fs::create_directories(root, ec);
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
    static const char content[100] = {};
    for (long i = 0; fd >= 0 && i < depth; ++i) {
        const int file = ::openat(fd, "f.tmp", O_CREAT | O_WRONLY | O_TRUNC, 0644);
        if (file < 0 || ::write(file, content, sizeof content) != static_cast<ssize_t>(sizeof content)) {
            std::perror("make-chain");
            return 1;
        }
        ::close(file);
        if (::mkdirat(fd, "d", 0755) != 0) {
            std::perror("make-chain");
            return 1;
        }
        const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
    }
    if (fd < 0)
        return 1;
    ::close(fd);
    return 0;
}

long peak_rss_kib() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "make-tree" && (argc == 6 || argc == 7))
        return make_tree(argv[2], std::atol(argv[3]), std::atol(argv[4]), std::atoi(argv[5]),
                         argc == 7 ? std::strtoul(argv[6], nullptr, 10) : 8192);
    if (command == "make-chain" && argc == 4)
        return make_chain(argv[2], std::atol(argv[3]));
    if ((command == "size" || command == "clean") && argc == 3) {
        if (const char* threads = std::getenv("DUSTROVA_BENCH_THREADS"))
            junk::race_hook::set_max_threads(std::atoi(threads)); // to compare thread counts by hand
        std::error_code ec;
        const fs::path dir = fs::canonical(argv[2], ec); // the engine takes canonical paths only
        if (ec) {
            std::fprintf(stderr, "%s: %s\n", argv[2], ec.message().c_str());
            return 1;
        }
        const auto start = std::chrono::steady_clock::now();
        const std::int64_t bytes = command == "size" ? junk::dir_size(dir) : junk::clean_dir(dir);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        std::printf("%lld %.6f %ld\n", static_cast<long long>(bytes), took.count(), peak_rss_kib());
        return 0;
    }
    std::fprintf(stderr, "usage: %s make-tree DIR FILES FOLDERS DEPTH | make-chain DIR DEPTH | size DIR | clean DIR\n",
                 argv[0]);
    return 2;
}
