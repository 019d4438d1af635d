#include "fixture.h"

#include <cstdlib>
#include <fstream>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace fixture {

namespace {
fs::path g_root;
}

fs::path root() { return g_root; }
fs::path user_temp() { return g_root / "temp"; }
fs::path windows_temp() { return g_root / "windows" / "Temp"; }
fs::path prefetch() { return g_root / "windows" / "Prefetch"; }
fs::path wu_cache() { return g_root / "windows" / "SoftwareDistribution" / "Download"; }
fs::path explorer() { return g_root / "local" / "Microsoft" / "Windows" / "Explorer"; }
fs::path recent() { return g_root / "roaming" / "Microsoft" / "Windows" / "Recent"; }

void reset()
{
    for (const auto& dir : {user_temp(), windows_temp(), prefetch(), wu_cache(), explorer(), recent()}) {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(dir, ec))
            fs::remove_all(entry.path(), ec);
        fs::create_directories(dir, ec);
    }
}

// Every byte allocated (large files without writing them): the engine counts what a file
// occupies, so a sparse file would count next to nothing.
void write_file(const fs::path& path, std::uintmax_t bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc).close();
    if (bytes <= 65536) {
        std::ofstream out(path, std::ios::binary);
        out << std::string(bytes, 'x');
    } else {
        const int fd = ::open(path.c_str(), O_WRONLY);
        if (fd < 0 || ::posix_fallocate(fd, 0, static_cast<off_t>(bytes)) != 0)
            std::abort();
        ::close(fd);
    }
}

std::uintmax_t bytes_under(const fs::path& dir)
{
    std::uintmax_t total = 0;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->is_regular_file(ec) && !it->is_symlink(ec))
            total += it->file_size(ec);
    }
    return total;
}

void set_up_environment()
{
    std::string pattern = (fs::temp_directory_path() / "dustrova-app-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        std::abort();
    g_root = fs::canonical(pattern);
    fs::create_directories(g_root / "home");
    setenv("HOME", (g_root / "home").c_str(), 1);
    setenv("TEMP", user_temp().c_str(), 1);
    unsetenv("TMP");
    setenv("WINDIR", (g_root / "windows").c_str(), 1);
    setenv("LOCALAPPDATA", (g_root / "local").c_str(), 1);
    setenv("APPDATA", (g_root / "roaming").c_str(), 1);
    reset();
}

void tear_down()
{
    std::error_code ec;
    if (!g_root.empty())
        fs::remove_all(g_root, ec);
}

} // namespace fixture
