// Windows walker benchmark, run under Wine by tools/wine-tests.sh: measuring one tree with the
// handle-relative walker against the path-based std::filesystem walk it replaced, and whether
// walking parts of a tree on several threads at once would pay off. Prints medians and ratios.
//
// Usage: walk_win_bench [folders [files-per-folder [rounds]]]

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <process.h>

#include "operations.h"

namespace fs = std::filesystem;

namespace {

// The former Windows measuring walk, kept here only as the baseline.
std::int64_t path_based_size(const fs::path& root) {
    std::int64_t total = 0;
    std::error_code ec;
    std::vector<fs::directory_iterator> stack;
    stack.emplace_back(root, fs::directory_options::skip_permission_denied, ec);
    while (!stack.empty()) {
        fs::directory_iterator& it = stack.back();
        if (ec || it == fs::directory_iterator()) {
            stack.pop_back();
            ec.clear();
            continue;
        }
        const fs::directory_entry entry = *it;
        it.increment(ec);
        const fs::file_status st = entry.symlink_status(ec);
        if (ec)
            continue;
        if (fs::is_regular_file(st)) {
            const std::uintmax_t size = entry.file_size(ec);
            if (!ec)
                total += static_cast<std::int64_t>(size);
        } else if (fs::is_directory(st)) {
            fs::directory_iterator sub(entry.path(), fs::directory_options::skip_permission_denied, ec);
            if (!ec)
                stack.push_back(std::move(sub));
            ec.clear();
        }
    }
    return total;
}

// Built with += : GCC 12 warns falsely (-Wrestrict) about "literal" + std::string here.
std::string numbered(const char* prefix, int n) {
    std::string text = prefix;
    text += std::to_string(n);
    return text;
}

template <typename F> double median_ms(int rounds, F f) {
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        f();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    const int folders = argc > 1 ? std::atoi(argv[1]) : 40;
    const int files = argc > 2 ? std::atoi(argv[2]) : 100;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 7;
    constexpr int PARTS = 4;
    const fs::path root = fs::temp_directory_path() / numbered("dustrova-bench-", ::_getpid());
    std::error_code ec;
    fs::remove_all(root, ec);
    // PARTS equal parts, each a few levels deep, so the parts can also be measured on their own.
    std::vector<fs::path> parts;
    for (int p = 0; p < PARTS; ++p)
        parts.push_back(root / numbered("part", p));
    const std::string data(100, 'x');
    for (int f = 0; f < folders; ++f) {
        const fs::path dir = parts[static_cast<std::size_t>(f % PARTS)] / numbered("d", f % 5) / numbered("e", f);
        fs::create_directories(dir);
        for (int i = 0; i < files; ++i)
            std::ofstream(dir / (numbered("f", i) + ".tmp"), std::ios::binary) << data;
    }
    const fs::path location = fs::canonical(root);

    std::int64_t handle_bytes = 0;
    std::int64_t path_bytes = 0;
    junk::dir_size(location); // warm the caches for both
    const double handle_ms = median_ms(rounds, [&] { handle_bytes = junk::dir_size(location); });
    const double path_ms = median_ms(rounds, [&] { path_bytes = path_based_size(location); });
    const double sequential_ms = median_ms(rounds, [&] {
        for (const fs::path& part : parts)
            junk::dir_size(fs::canonical(part));
    });
    const double threaded_ms = median_ms(rounds, [&] {
        std::vector<std::thread> threads;
        for (const fs::path& part : parts)
            threads.emplace_back([part] { junk::dir_size(fs::canonical(part)); });
        for (std::thread& t : threads)
            t.join();
    });

    std::printf("tree: %d folders x %d files (%lld bytes by the handle walk, %lld by the path walk)\n", folders,
                files, static_cast<long long>(handle_bytes), static_cast<long long>(path_bytes));
    std::printf("measure, handle-relative walker: %8.1f ms (median of %d)\n", handle_ms, rounds);
    std::printf("measure, path-based walker:      %8.1f ms\n", path_ms);
    std::printf("speed ratio (path / handle):     %8.2f x\n", path_ms / handle_ms);
    std::printf("%d parts one after another:       %8.1f ms\n", PARTS, sequential_ms);
    std::printf("%d parts on %d threads at once:    %8.1f ms (gain %.2f x)\n", PARTS, PARTS, threaded_ms,
                sequential_ms / threaded_ms);
    fs::remove_all(root, ec);
    return handle_bytes == path_bytes ? 0 : 1;
}
