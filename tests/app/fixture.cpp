#include "fixture.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <system_error>
#include <vector>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

#include "locations.h"
#include "rows.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace fixture {

namespace {
fs::path g_root;
}

fs::path root() {
    return g_root;
}
fs::path user_temp() {
    return g_root / "temp";
}
fs::path windows_temp() {
    return g_root / "windows" / "Temp";
}
fs::path prefetch() {
    return g_root / "windows" / "Prefetch";
}
fs::path wu_cache() {
    return g_root / "windows" / "SoftwareDistribution" / "Download";
}
fs::path explorer() {
    return g_root / "local" / "Microsoft" / "Windows" / "Explorer";
}
fs::path recent() {
    return g_root / "roaming" / "Microsoft" / "Windows" / "Recent";
}

namespace {

// Every folder of every row of the table in force that lies in the fixture, as its environment names them.
std::vector<fs::path> row_folders() {
    std::vector<fs::path> folders;
    const auto env = [](const char* name) { return qEnvironmentVariable(name).toStdString(); };
    junk::SystemFolders system;
    const std::u8string windows = (g_root / "windows").u8string();
    system.windows.assign(windows.begin(), windows.end());
    for (const junk::Row& row : junk::rows())
        for (const junk::RowFolder& folder : row.folder_list())
            if (const std::string text = junk::folder_text(folder, junk::NATIVE_STYLE, env, system); !text.empty()) {
                const fs::path path(std::u8string(text.begin(), text.end()));
                // Only the fixture's own: a row of the system drive's (the previous installation) names a
                // folder no test may make or empty.
                const auto [end, _] = std::mismatch(g_root.begin(), g_root.end(), path.begin(), path.end());
                if (end == g_root.end())
                    folders.push_back(path);
            }
    return folders;
}

} // namespace

void reset() {
    for (const auto& dir : row_folders()) {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(dir, ec))
            fs::remove_all(entry.path(), ec);
        fs::create_directories(dir, ec);
    }
}

// Every byte allocated (large files without writing them): the engine counts what a file
// occupies, so a sparse file would count next to nothing.
void write_file(const fs::path& path, std::uintmax_t bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc).close();
    if (bytes <= 65536) {
        std::ofstream out(path, std::ios::binary);
        out << std::string(bytes, 'x');
    } else {
#ifdef _WIN32
        // Written out: extending a file allocates it on NTFS, but not under Wine, whose files are sparse
        // host files, and Wine does not take an allocation size either.
        std::ofstream out(path, std::ios::binary);
        const std::string block(1 << 20, 'x');
        for (std::uintmax_t left = bytes; left > 0 && out;) {
            const std::uintmax_t part = std::min<std::uintmax_t>(left, block.size());
            out.write(block.data(), static_cast<std::streamsize>(part));
            left -= part;
        }
        if (!out)
            std::abort();
#else
        const int fd = ::open(path.c_str(), O_WRONLY);
        if (fd < 0 || ::posix_fallocate(fd, 0, static_cast<off_t>(bytes)) != 0)
            std::abort();
        ::close(fd);
#endif
    }
}

void age(const fs::path& path, int days) {
    std::error_code ec;
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(24 * days), ec);
    if (ec)
        std::abort();
}

std::uintmax_t bytes_under(const fs::path& dir) {
    std::uintmax_t total = 0;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->is_regular_file(ec) && !it->is_symlink(ec))
            total += it->file_size(ec);
    }
    return total;
}

namespace {
void put_path(const char* name, const fs::path& path) {
    qputenv(name, QFile::encodeName(QString::fromStdU16String(path.u16string())));
}
} // namespace

void set_up_environment() {
    // tear_down() removes the folder itself, after the last window is gone.
#ifdef Q_OS_WIN
    const QString base = QDir::tempPath();
#else
    const QString base = QStringLiteral("/tmp"); // one of the few folders the location rules open
#endif
    QTemporaryDir dir(base + QStringLiteral("/dustrova-app-XXXXXX"));
    if (!dir.isValid())
        std::abort();
    dir.setAutoRemove(false);
    g_root = fs::canonical(fs::path(dir.path().toStdU16String()));
    fs::create_directories(g_root / "home");
    // The program guards the home folder: HOME here, USERPROFILE on Windows.
    put_path("HOME", g_root / "home");
    put_path("USERPROFILE", g_root / "home");
    put_path("TEMP", user_temp());
    qunsetenv("TMP");
    qunsetenv("TMPDIR"); // read before TEMP on Linux
    put_path("WINDIR", g_root / "windows");
    put_path("LOCALAPPDATA", g_root / "local");
    put_path("APPDATA", g_root / "roaming");
    reset(); // the folders exist before the program judges them
    // The Windows folder is the system's own whatever WINDIR says; the fixture's stands in for it.
    junk::SystemFolders system = junk::system_folders();
    const std::u8string windows = (g_root / "windows").u8string();
    system.windows.assign(windows.begin(), windows.end());
    const bool fixed =
        junk::fix_locations([](const char* name) { return qEnvironmentVariable(name).toStdString(); }, system);
    if (!fixed)
        std::abort();
}

void tear_down() {
    std::error_code ec;
    if (!g_root.empty())
        fs::remove_all(g_root, ec);
}

} // namespace fixture
