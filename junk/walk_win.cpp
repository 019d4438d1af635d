// Measuring and emptying folders on Windows through std::filesystem, one thread. Links are
// removed, never followed, and nothing reached only through a link is counted. What this form
// cannot do: see a junction that the library reports as a plain folder (MinGW's library does),
// and act on open handles instead of paths, so a folder swapped between the check and the use
// is still followed. The handle-based walker of the Windows layer closes both gaps.

#include "operations.h"

#include <string>
#include <system_error>
#include <vector>

#include "walk_shared.h"

namespace fs = std::filesystem;
using junk::race_hook::Point;

namespace junk {

namespace {

enum class Kind { file, folder, link_or_other, gone };

Kind kind_of(const fs::directory_entry& entry) {
    std::error_code ec;
    const fs::file_status st = entry.symlink_status(ec);
    if (ec)
        return Kind::gone;
    if (fs::is_regular_file(st))
        return Kind::file;
    if (fs::is_directory(st))
        return Kind::folder;
    // Symbolic links, and junctions where the library reports them as their own kind.
    return Kind::link_or_other;
}

std::string text_of(const fs::path& p) {
    const std::u8string text = p.u8string();
    return std::string(text.begin(), text.end());
}

bool is_folder(const fs::path& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(fs::symlink_status(path, ec));
}

std::int64_t size_of(const fs::directory_entry& entry) {
    std::error_code ec;
    const std::uintmax_t size = entry.file_size(ec);
    return ec ? 0 : static_cast<std::int64_t>(size);
}

template <typename OnEntry> void for_each_entry(const fs::path& dir, OnEntry on_entry) {
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        on_entry(*it);
}

// Walks the folders below `root` depth first without recursion; `on_entry` sees every entry,
// and `after_folder` each folder once all its entries were seen.
template <typename OnEntry, typename AfterFolder>
void walk(const fs::path& root, OnEntry on_entry, AfterFolder after_folder) {
    struct Level {
        fs::path path;
        fs::directory_iterator it;
    };
    std::vector<Level> stack;
    std::error_code ec;
    stack.push_back({root, fs::directory_iterator(root, fs::directory_options::skip_permission_denied, ec)});
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.it == fs::directory_iterator()) {
            const fs::path done = level.path;
            stack.pop_back();
            if (!stack.empty())
                after_folder(done);
            continue;
        }
        const fs::directory_entry entry = *level.it;
        level.it.increment(ec);
        if (ec)
            level.it = fs::directory_iterator();
        if (on_entry(entry)) {
            detail::at(Point::descend, -1, text_of(entry.path()).c_str());
            fs::directory_iterator sub(entry.path(), fs::directory_options::skip_permission_denied, ec);
            stack.push_back({entry.path(), ec ? fs::directory_iterator() : std::move(sub)});
        }
    }
}

} // namespace

std::int64_t dir_size(const fs::path& path, const Skip&) {
    detail::at(Point::open_location, -1, text_of(path).c_str());
    if (!is_folder(path))
        return 0;
    std::int64_t total = 0;
    walk(
        path,
        [&](const fs::directory_entry& entry) {
            switch (kind_of(entry)) {
            case Kind::file:
                total += size_of(entry);
                return false;
            case Kind::folder:
                return true;
            default:
                return false;
            }
        },
        [](const fs::path&) {});
    return total;
}

std::int64_t clean_dir(const fs::path& path, const Skip&, const Progress&) {
    detail::at(Point::open_location, -1, text_of(path).c_str());
    if (!is_folder(path))
        return 0;
    std::int64_t freed = 0;
    walk(
        path,
        [&](const fs::directory_entry& entry) {
            std::error_code ec;
            switch (kind_of(entry)) {
            case Kind::file: {
                const std::int64_t size = size_of(entry);
                // A read-only file stays: its attribute is never cleared first.
                if (fs::remove(entry.path(), ec) && !ec)
                    freed += size;
                return false;
            }
            case Kind::folder:
                return true;
            case Kind::link_or_other:
                fs::remove(entry.path(), ec); // the link itself; counts 0
                return false;
            default:
                return false;
            }
        },
        [](const fs::path& folder) {
            std::error_code ec;
            fs::remove(folder, ec); // only an emptied folder goes
        });
    return freed;
}

std::int64_t thumbnail_size(const fs::path& dir) {
    if (!is_folder(dir))
        return 0;
    std::int64_t total = 0;
    for_each_entry(dir, [&](const fs::directory_entry& entry) {
        if (is_thumbnail_cache_name(text_of(entry.path().filename())) && kind_of(entry) == Kind::file)
            total += size_of(entry);
    });
    return total;
}

std::int64_t clean_thumbnails(const fs::path& dir) {
    if (!is_folder(dir))
        return 0;
    std::int64_t freed = 0;
    for_each_entry(dir, [&](const fs::directory_entry& entry) {
        if (!is_thumbnail_cache_name(text_of(entry.path().filename())))
            return;
        const Kind kind = kind_of(entry);
        std::error_code ec;
        if (kind == Kind::file) {
            const std::int64_t size = size_of(entry);
            if (fs::remove(entry.path(), ec) && !ec)
                freed += size;
        } else if (kind == Kind::link_or_other) {
            fs::remove(entry.path(), ec); // the link itself; counts 0
        }
    });
    return freed;
}

} // namespace junk
