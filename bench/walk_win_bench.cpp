// Windows walker benchmark, run under Wine by tests/e2e/test_qt_programs.py: `junk::dir_size` against the
// plain walk a peer would write (FindFirstFileExW with FindExInfoBasic and FIND_FIRST_EX_LARGE_FETCH,
// sizes from the listing, reparse points not entered) on a wide tree and on a deep chain, timed
// alternately in one process, warm; then whether walking parts of a tree on several threads at once
// would pay off; then the same measure judged for the user, as a user row's walk runs with rights (each
// folder's owner and access list read through its handle); then, with "memory", whether a scan's memory stays flat from
// N files to 4 N (100,000 by default; every file is written through Wine, so a smaller N gives a shorter run). Prints
// the medians and the ratios; exits 1 when the two walks disagree on a total.
//
// Usage: walk_win_bench [rounds [depth [memory [N]]]]   (7 rounds, a chain 1,000 deep by default)

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <process.h>
#include <windows.h>

#include <psapi.h>

#include "operations.h"
#include "platform/platform.h"
#include "walk/race_hook.h"
#include "walk/walk.h"

namespace fs = std::filesystem;

namespace {

constexpr int WIDE_TOP = 20;       // folders directly in the wide tree's root
constexpr int WIDE_BELOW = 10;     // folders in each of those: 220 folders in all
constexpr int WIDE_FILES = 20'000; // spread evenly over the 200 lowest folders
constexpr int THREADS = 4;

// The peer's walk. `path` is a "\\?\" path without a trailing separator; it is restored on return.
std::int64_t plain_size(std::wstring& path) {
    const auto data = std::make_unique<WIN32_FIND_DATAW>();
    const std::size_t length = path.size();
    path += L"\\*";
    const HANDLE find = ::FindFirstFileExW(path.c_str(), FindExInfoBasic, data.get(), FindExSearchNameMatch, nullptr,
                                           FIND_FIRST_EX_LARGE_FETCH);
    path.resize(length);
    if (find == INVALID_HANDLE_VALUE)
        return 0;
    std::int64_t total = 0;
    do {
        const std::wstring_view name = data->cFileName;
        if (name == L"." || name == L".." || (data->dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
            continue;
        if (data->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            path += L'\\';
            path += name;
            total += plain_size(path);
            path.resize(length);
        } else {
            total += static_cast<std::int64_t>((std::uint64_t{data->nFileSizeHigh} << 32) | data->nFileSizeLow);
        }
    } while (::FindNextFileW(find, data.get()));
    ::FindClose(find);
    return total;
}

std::int64_t plain_size(const fs::path& root) {
    std::wstring path = L"\\\\?\\" + fs::path(root).make_preferred().native();
    return plain_size(path);
}

std::wstring long_form(const fs::path& p) {
    return L"\\\\?\\" + fs::path(p).make_preferred().native();
}

bool write_file(const std::wstring& path, std::size_t size) {
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const std::string data(size, 'x');
    DWORD wrote = 0;
    const bool ok = ::WriteFile(file, data.data(), static_cast<DWORD>(size), &wrote, nullptr) && wrote == size;
    ::CloseHandle(file);
    return ok;
}

// Sizes vary from 1 to 4,000 bytes, so a total that miscounts some files cannot match by chance.
std::size_t size_of(int n) {
    return static_cast<std::size_t>(1 + (n * 37) % 4000);
}

std::vector<fs::path> make_wide(const fs::path& root) {
    std::vector<fs::path> tops;
    int n = 0;
    for (int t = 0; t < WIDE_TOP; ++t) {
        const fs::path top = root / ("top" + std::to_string(t));
        tops.push_back(top);
        for (int b = 0; b < WIDE_BELOW; ++b) {
            const fs::path dir = top / ("below" + std::to_string(b));
            fs::create_directories(dir);
            const std::wstring base = long_form(dir) + L"\\file";
            for (int f = 0; f < WIDE_FILES / (WIDE_TOP * WIDE_BELOW); ++f, ++n)
                write_file(base + std::to_wstring(f) + L".tmp", size_of(n));
        }
    }
    return tops;
}

// One folder and one file at every level.
void make_chain(const fs::path& root, int depth) {
    std::wstring path = long_form(root);
    ::CreateDirectoryW(path.c_str(), nullptr);
    for (int level = 0; level < depth; ++level) {
        path += L"\\d";
        ::CreateDirectoryW(path.c_str(), nullptr);
        write_file(path + L"\\f.tmp", size_of(level));
    }
}

// The most private memory the process has held so far.
double peak_private_mib() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters))
        return -1;
    return static_cast<double>(counters.PeakPagefileUsage) / (1024.0 * 1024.0);
}

// Files `from` .. `count`-1 in folders of 1,000 below `root`.
void make_many(const fs::path& root, int from, int count) {
    const std::wstring base = long_form(root);
    ::CreateDirectoryW(base.c_str(), nullptr);
    std::wstring dir;
    for (int n = from; n < count; ++n) {
        if (n % 1000 == 0 || n == from) {
            dir = base;
            dir += L"\\d";
            dir += std::to_wstring(n / 1000);
            ::CreateDirectoryW(dir.c_str(), nullptr);
        }
        std::wstring file = dir;
        file += L"\\f";
        file += std::to_wstring(n);
        write_file(file, static_cast<std::size_t>(1 + n % 100));
    }
}

double ms_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <typename F> double timed(F f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return ms_since(start);
}

struct Pairs {
    std::vector<double> ours, plain, ratios;
    std::int64_t ours_bytes = -1, plain_bytes = -2;
};

// Each round times both walks, the one going first alternating, so a load that comes and goes
// on a shared machine falls on both alike.
Pairs compare(int rounds, const std::function<std::int64_t()>& walk, const std::function<std::int64_t()>& other) {
    Pairs p;
    p.ours_bytes = walk(); // warm the caches for both
    p.plain_bytes = other();
    for (int round = 0; round < rounds; ++round) {
        double ours = 0, plain = 0;
        const auto run_ours = [&] { ours = timed([&] { p.ours_bytes = walk(); }); };
        const auto run_plain = [&] { plain = timed([&] { p.plain_bytes = other(); }); };
        if (round % 2 == 0) {
            run_ours();
            run_plain();
        } else {
            run_plain();
            run_ours();
        }
        p.ours.push_back(ours);
        p.plain.push_back(plain);
        p.ratios.push_back(ours / plain);
    }
    return p;
}

Pairs compare(const fs::path& location, int rounds) {
    return compare(
        rounds, [&] { return junk::dir_size(location); }, [&] { return plain_size(location); });
}

// Whom a user row's walks judge for: the limited token's accounts with rights, else this process's own user.
platform::TokenAccounts walk_user() {
    if (const std::optional<platform::TokenAccounts> limited = platform::limited_token_groups())
        return *limited;
    return platform::standard_user_of(platform::process_user_sid());
}

void print(const char* what, const Pairs& p, int rounds) {
    std::printf("%s: %lld bytes by dir_size, %lld by the plain walk%s\n", what, static_cast<long long>(p.ours_bytes),
                static_cast<long long>(p.plain_bytes), p.ours_bytes == p.plain_bytes ? "" : "  (DIFFERENT)");
    std::printf("  dir_size     %9.1f ms (median of %d)\n", median(p.ours), rounds);
    std::printf("  plain walk   %9.1f ms\n", median(p.plain));
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = std::max(1, argc > 1 ? std::atoi(argv[1]) : 7);
    const int depth = std::max(1, argc > 2 ? std::atoi(argv[2]) : 1000);
    const fs::path base = fs::canonical(fs::temp_directory_path()) / ("dustrova-bench-" + std::to_string(::_getpid()));
    const fs::path wide = base / "wide";
    const fs::path chain = base / "chain";
    fs::create_directories(wide);
    const std::vector<fs::path> tops = make_wide(wide);
    make_chain(chain, depth);

    const Pairs w = compare(wide, rounds);
    const Pairs d = compare(chain, rounds);
    print("wide tree, 20,000 files in 220 folders", w, rounds);
    print(("chain " + std::to_string(depth) + " folders deep").c_str(), d, rounds);
    std::printf("ratio wide (dir_size / plain walk, median of pairs): %.2f x\n", median(w.ratios));
    std::printf("ratio deep (dir_size / plain walk, median of pairs): %.2f x\n", median(d.ratios));

    // The wide tree's top folders measured as separate locations, by one thread and by several.
    const auto measure_tops = [&](int from, int step) {
        for (std::size_t i = static_cast<std::size_t>(from); i < tops.size(); i += static_cast<std::size_t>(step))
            junk::dir_size(tops[i]);
    };
    std::vector<double> one, several;
    for (int round = 0; round < rounds; ++round) {
        one.push_back(timed([&] { measure_tops(0, 1); }));
        several.push_back(timed([&] {
            std::vector<std::thread> threads;
            for (int t = 0; t < THREADS; ++t)
                threads.emplace_back(measure_tops, t, THREADS);
            for (std::thread& thread : threads)
                thread.join();
        }));
    }
    std::printf("%d top folders on one thread:  %8.1f ms; on %d threads: %8.1f ms (gain %.2f x)\n", WIDE_TOP,
                median(one), THREADS, median(several), median(one) / median(several));

    // The walk itself on one thread against the two it takes where the location has several top folders.
    std::vector<double> single, own;
    for (int round = 0; round < rounds; ++round) {
        junk::race_hook::set_max_threads(1);
        single.push_back(timed([&] { junk::dir_size(wide); }));
        junk::race_hook::set_max_threads(0);
        own.push_back(timed([&] { junk::dir_size(wide); }));
    }
    std::printf("dir_size of the wide tree on one thread: %8.1f ms; as it runs: %8.1f ms (gain %.2f x)\n",
                median(single), median(own), median(single) / median(own));

    // A user row's measure with rights reads each folder's descriptor: its cost against the same walk unjudged.
    const platform::TokenAccounts user = walk_user();
    const junk::WalkOptions judged{.user = &user};
    for (const auto& [what, location] : {std::pair{"wide", wide}, std::pair{"deep", chain}}) {
        const fs::path at = location;
        const Pairs j = compare(
            rounds, [&] { return junk::measure_folder(at, judged).bytes; }, [&] { return junk::dir_size(at); });
        std::printf("judged for the user, %s: %9.1f ms against %9.1f ms unjudged; ratio %s (judged / unjudged, "
                    "median of pairs): %.2f x%s\n",
                    what, median(j.ours), median(j.plain), what, median(j.ratios),
                    j.ours_bytes == j.plain_bytes ? "" : "  (DIFFERENT)");
    }

    if (argc > 3 && std::string(argv[3]) == "memory") {
        // Flat memory: the peak after scanning 4 N files, against the peak after N.
        const int n = std::max(1000, argc > 4 ? std::atoi(argv[4]) : 100'000);
        const fs::path many = base / "many";
        make_many(many, 0, n);
        const std::int64_t small_bytes = junk::dir_size(many);
        const double small_peak = peak_private_mib();
        make_many(many, n, 4 * n);
        const std::int64_t big_bytes = junk::dir_size(many);
        const double big_peak = peak_private_mib();
        std::printf("scan memory: peak %.1f MiB after %d files (%lld bytes), %.1f MiB after %d (%lld bytes); "
                    "growth %.1f MiB\n",
                    small_peak, n, static_cast<long long>(small_bytes), big_peak, 4 * n,
                    static_cast<long long>(big_bytes), big_peak - small_peak);
    }

    junk::clean_dir(base);
    ::RemoveDirectoryW(long_form(base).c_str());
    return w.ours_bytes == w.plain_bytes && d.ours_bytes == d.plain_bytes ? 0 : 1;
}
