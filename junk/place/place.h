#pragma once

// A folder as an open object: what it is (its identity) and where it really lies (its final path)
// are read from the open descriptor or handle, never from the text that named it. One
// implementation per system: place_posix.cpp, place_win.cpp.

#include <cstdint>
#include <filesystem>
#include <string>

#include "operations.h"

namespace junk {

class OpenPlace final {
public:
    OpenPlace() = default;
    ~OpenPlace();
    OpenPlace(OpenPlace&& other) noexcept;
    OpenPlace& operator=(OpenPlace&& other) noexcept;
    OpenPlace(const OpenPlace&) = delete;
    OpenPlace& operator=(const OpenPlace&) = delete;

    /// A location: the folder `path` names, opened without following a link (Linux: at any step;
    /// Windows: the object itself, never what a reparse point there leads to). Closed when that
    /// fails or the object is no folder.
    static OpenPlace open_location(const std::filesystem::path& path);
    /// A protected folder, wherever links lead it: opened as the system resolves `path`.
    static OpenPlace open_resolved(const std::filesystem::path& path);

    /// The folder above, found from this open one (Linux: ".." of the descriptor, and at the root
    /// of a mount of a folder inside its file system, a bind mount, ".." of that folder where its file
    /// system is mounted; Windows: the final path's parent, accepted only when this folder's name in
    /// it opens to this identity). Closed at the root or when it cannot be found.
    OpenPlace parent() const;
    /// Whether this folder is the root of its file system tree (a drive or share root on Windows).
    bool is_root() const;

    bool is_open() const { return _handle != CLOSED; }
    const PlaceId& id() const { return _id; }
    /// The path the system gives the open object, UTF-8 (Windows: long names, true case).
    const std::string& final_path() const { return _final_path; }
    /// On a network volume, share or mapped drive; on Linux, a location on a file system others serve
    /// (FUSE, NFS, SMB, CIFS and the like).
    bool remote() const { return _remote; }
    /// The descriptor or HANDLE itself, for what the system vouches for (vouch_*.cpp); owned by this object.
    std::intptr_t native_handle() const { return _handle; }
    /// The mount the folder was opened on (Linux: its mount id); 0 when unknown, and on Windows.
    std::uint64_t mount() const { return _mount; }

private:
    static constexpr std::intptr_t CLOSED = -1;
    explicit OpenPlace(std::intptr_t handle) : _handle(handle) {}
    /// Reads what the open object is; `asked_is_final`: `asked` is already the system's final path for it.
    bool read_facts(const std::filesystem::path& asked, bool asked_is_final = false);
    void close();

    std::intptr_t _handle = CLOSED; // a descriptor, or a HANDLE
    PlaceId _id;
    std::string _final_path;
    bool _remote = false;
    std::uint64_t _mount = 0;
};

#ifdef _WIN32
namespace detail {
/// The identity of the object an open HANDLE refers to, as `OpenPlace::id` reads it; false on failure.
bool identity_of_handle(void* handle, PlaceId& id);
} // namespace detail
#else
namespace detail {
/// The folder `path` opened with `flags` (O_DIRECTORY and O_NOFOLLOW added), no link followed at
/// any step; -1 on failure, and for a path that is not absolute or holds a "." or ".." part.
int open_without_links(const std::filesystem::path& path, int flags);
} // namespace detail
#endif

namespace detail {
/// The identity of the file at `path` as the walkers read a listed file's, the file itself and never what
/// a link there leads to; false when it is not there or is no file.
bool identity_of_file(const std::filesystem::path& path, PlaceId& id);
} // namespace detail

} // namespace junk
