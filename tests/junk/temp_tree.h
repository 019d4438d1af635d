#pragma once

// A throw-away folder tree for the engine tests, made under the system's temp folder and removed
// with everything in it afterwards.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

// Writes `size` bytes of `fill` to `path` (its folders made first), every byte written, so the file
// occupies what it holds.
inline void write_full(const std::filesystem::path& path, std::uintmax_t size, char fill = 'j') {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    const std::string chunk(64 * 1024, fill);
    for (std::uintmax_t left = size; left > 0;) {
        const std::uintmax_t n = left < chunk.size() ? left : chunk.size();
        out.write(chunk.data(), static_cast<std::streamsize>(n));
        left -= n;
    }
}

// The shared temporary folder, for trees the location rules must accept: /tmp is one of the few
// folders they open, whatever TMPDIR names.
inline std::filesystem::path open_temp_folder() {
    return "/tmp";
}

class TempTree final {
public:
    TempTree() : TempTree(base()) {}
    // Under `parent`: `open_temp_folder()` for trees the location rules must accept, since /dev (and
    // so /dev/shm) is a system tree no location may lie in.
    explicit TempTree(const std::filesystem::path& parent) {
        std::string pattern = (parent / "dustrova-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        // Canonical, because the engine refuses a path with a link in it.
        _root = std::filesystem::canonical(pattern);
    }
    ~TempTree() {
        // Also clears permissions a test took away and trees deeper than a path can name.
        const std::string command =
            "chmod -R u+rwx '" + _root.string() + "' 2>/dev/null; rm -rf '" + _root.string() + "'";
        [[maybe_unused]] const int status = std::system(command.c_str());
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const std::filesystem::path& root() const { return _root; }
    std::filesystem::path operator/(const std::filesystem::path& rel) const { return _root / rel; }

    std::filesystem::path dir(const std::filesystem::path& rel) const {
        std::filesystem::create_directories(_root / rel);
        return _root / rel;
    }

    // A file whose `size` bytes are all written, so it occupies what it holds (a sparse one would
    // count only its allocated part).
    std::filesystem::path file(const std::filesystem::path& rel, std::uintmax_t size) const {
        write_full(_root / rel, size);
        return _root / rel;
    }

    // A file of `size` bytes with no data written: a hole, almost nothing allocated.
    std::filesystem::path sparse_file(const std::filesystem::path& rel, std::uintmax_t size) const {
        const std::filesystem::path p = _root / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary).flush();
        std::filesystem::resize_file(p, size);
        return p;
    }

    std::filesystem::path link(const std::filesystem::path& rel, const std::filesystem::path& target) const {
        const std::filesystem::path p = _root / rel;
        std::filesystem::create_directories(p.parent_path());
        std::filesystem::create_symlink(target, p);
        return p;
    }

    bool exists(const std::filesystem::path& rel) const {
        std::error_code ec;
        return std::filesystem::exists(std::filesystem::symlink_status(_root / rel, ec));
    }

private:
    // TMPDIR when set; else memory-backed /dev/shm, because thousands of small trees on a disk
    // make the suite wait on the disk rather than test the engine.
    static std::filesystem::path base() {
        if (std::getenv("TMPDIR") == nullptr && ::access("/dev/shm", W_OK | X_OK) == 0)
            return "/dev/shm";
        return std::filesystem::temp_directory_path();
    }

    std::filesystem::path _root;
};
