#pragma once

// The Windows file calls the walker makes, on handles only: a location opened once by path, every
// other object opened relative to an open folder without following a reparse point. Windows only;
// used by walk_win.cpp alone.

#include <cstdint>
#include <string>
#include <string_view>

namespace junk::nt {

using Handle = void*; // a Win32 HANDLE; nullptr when not open

constexpr std::uint32_t ATTRIBUTE_READONLY = 0x1;
constexpr std::uint32_t ATTRIBUTE_DIRECTORY = 0x10;
constexpr std::uint32_t ATTRIBUTE_REPARSE_POINT = 0x400;
constexpr std::uint32_t TAG_MOUNT_POINT = 0xA0000003; // junctions and volume mount points
constexpr std::uint32_t TAG_SYMLINK = 0xA000000C;
constexpr std::uint32_t TAG_LX_SYMLINK = 0xA000001D;

enum class Open {
    folder,             // list it
    folder_for_removal, // list it, then remove it through the same handle
    entry_for_removal,  // a file or a link, to be removed itself
    identity,           // anything, only to read what it is; shared fully
};

/// What an open handle itself says about the object.
struct Facts {
    std::uint32_t attributes = 0;
    std::uint32_t reparse_tag = 0; // 0 unless the object is a reparse point
    std::uint32_t volume = 0;      // volume serial number, when asked
    std::uint64_t index = 0;       // file index on that volume
    std::uint32_t links = 0;
    std::int64_t end_of_file = 0;
    std::int64_t allocation = 0;
    std::int64_t created = 0, written = 0; // when asked for with TIMES: 100 ns since 1601, UTC
};

/// One entry of a folder listing: what the listing class the walker reads carries, nothing more.
struct Entry {
    std::wstring_view name;
    std::uint32_t attributes = 0;
    std::uint64_t index = 0; // 0 or all ones when the file system gives none
    std::int64_t end_of_file = 0;
    std::int64_t allocation = 0;
    std::int64_t created = 0, written = 0; // 100 ns since 1601, UTC
};

/// Why an open or a removal was refused, in the terms a walk reports what stayed.
enum class Refused {
    other,     // gone meanwhile, or a failure that says nothing of the file
    in_use,    // a sharing violation (open elsewhere without delete sharing), or delete pending
    read_only, // the system will not delete it (STATUS_CANNOT_DELETE)
    no_right,  // access denied
};

/// Opens the folder `path` itself, never what a reparse point there leads to; nullptr on failure.
Handle open_location(const std::wstring& path);
/// Opens `name` inside the folder `parent`, never following a reparse point; nullptr on failure, and
/// then `*why` (when not null) says why.
Handle open_child(Handle parent, std::wstring_view name, Open how, Refused* why = nullptr);
void close(Handle handle);

constexpr unsigned SIZES = 1;  // link count and sizes
constexpr unsigned VOLUME = 2; // volume serial number
constexpr unsigned TIMES = 4;  // creation and last write times
/// Attributes, reparse tag and file index, plus what `what` asks for. False on failure.
bool facts(Handle handle, Facts& out, unsigned what);
/// The file index of the object of `handle` alone (one query); false on failure.
bool file_index(Handle handle, std::uint64_t& out);
/// The file index in one query, and whether the object is a reparse point where that same query tells
/// it (Windows 10 1709 on); `reparse` is false where it cannot tell. False on failure.
bool index_and_reparse(Handle handle, std::uint64_t& index, bool& reparse);
/// The volume serial number of the object of `handle`; false on failure.
bool volume_serial(Handle handle, std::uint32_t& out);
/// Whether the file system of `handle` is NTFS, whose file index is a record number (low 48 bits)
/// and a count of that record's reuses (high 16); false when it cannot be told.
bool numbers_files_by_record(Handle handle);
/// The path the system resolves `handle` to, without a "\\?\" prefix; empty on failure.
std::wstring final_path(Handle handle);
/// The long form of `path` (no short 8.3 parts), or `path` when that cannot be had.
std::wstring long_path(const std::wstring& path);
/// Whether two paths name the same place as text: case-insensitive, "\\?\" and trailing '\' ignored.
bool same_path_text(std::wstring_view a, std::wstring_view b);

/// Marks the object of `handle` for deletion (POSIX semantics where offered); true if it took. `at_once`:
/// the name went now; otherwise it goes when the last handle closes, if the system still can then.
/// On failure `*why` (when not null) says why.
bool remove(Handle handle, bool* at_once = nullptr, Refused* why = nullptr);

/// Reads a folder's listing (names, attributes, sizes and file indexes only) in one reused buffer.
class Listing final {
public:
    Listing();
    ~Listing();
    Listing(const Listing&) = delete;
    Listing& operator=(const Listing&) = delete;

    /// Starts the listing of `folder` over; false when it cannot be read.
    bool start(Handle folder);
    /// The next entry other than "." and ".."; false at the end or on a failure.
    bool next(Entry& entry);

private:
    bool fill();

    Handle _folder = nullptr;
    unsigned char* _buffer;
    std::size_t _offset = 0;
    bool _filled = false; // the buffer holds entries from `_offset` on
    bool _spent = false;  // its last entry was handed out
    bool _restart = true;
};

} // namespace junk::nt
