/*
 * Holds the table of places that can be measured or emptied and answers lookups in it. Each row is
 * plain data: where its folders lie, who owns them, how they are walked and how the row is shown.
 * Readers go through `rows()`, which gives the built-in `ROWS` until `detail::put_rows` has put
 * another table in its place. The folders of a row sit in an array of fixed size that ends at the
 * first entry without a base, and `folder_list` is the one place that finds this end.
 */
#include "rows.h"

#include <atomic>

#include "entry_rules.h"
#include "operations.h"
#include "rows_detail.h"

namespace junk {

namespace {

// Each browser's own folder where it keeps its profiles' caches (browsers.h lists how each is searched).
#ifdef _WIN32
constexpr std::array<RowFolder, MAX_ROW_FOLDERS> BROWSER_FOLDERS = {{
    {FolderBase::local_appdata,
     {"Microsoft", "Edge", "User Data"},
     RowOwner::user,
     false,
     FolderSearch::browser_profiles,
     "Edge"},
    {FolderBase::local_appdata,
     {"Google", "Chrome", "User Data"},
     RowOwner::user,
     false,
     FolderSearch::browser_profiles,
     "Chrome"},
    {FolderBase::local_appdata,
     {"BraveSoftware", "Brave-Browser", "User Data"},
     RowOwner::user,
     false,
     FolderSearch::browser_profiles,
     "Brave"},
    {FolderBase::local_appdata,
     {"Vivaldi", "User Data"},
     RowOwner::user,
     false,
     FolderSearch::browser_profiles,
     "Vivaldi"},
    {FolderBase::local_appdata,
     {"Opera Software", "Opera Stable"},
     RowOwner::user,
     false,
     FolderSearch::browser_profiles,
     "Opera"},
    {FolderBase::local_appdata,
     {"Mozilla", "Firefox", "Profiles"},
     RowOwner::user,
     false,
     FolderSearch::browser_profiles,
     "Firefox"},
}};
#else
// The Linux caches all lie below the cache home, and Chromium has an entry of its own here. The
// last text of each entry is the name by which `run_folder` looks up the browser, so it must match
// a name that `browser_of` knows. Order counts little for the result: bytes are summed over all
// entries, and the weightiest state wins.
constexpr std::array<RowFolder, MAX_ROW_FOLDERS> BROWSER_FOLDERS = {{
    {FolderBase::cache_home, {"microsoft-edge"}, RowOwner::user, false, FolderSearch::browser_profiles, "Edge"},
    {FolderBase::cache_home, {"google-chrome"}, RowOwner::user, false, FolderSearch::browser_profiles, "Chrome"},
    {FolderBase::cache_home, {"chromium"}, RowOwner::user, false, FolderSearch::browser_profiles, "Chromium"},
    {FolderBase::cache_home,
     {"BraveSoftware", "Brave-Browser"},
     RowOwner::user,
     false,
     FolderSearch::browser_profiles,
     "Brave"},
    {FolderBase::cache_home, {"vivaldi"}, RowOwner::user, false, FolderSearch::browser_profiles, "Vivaldi"},
    {FolderBase::cache_home, {"opera"}, RowOwner::user, false, FolderSearch::browser_profiles, "Opera"},
    {FolderBase::cache_home, {"mozilla", "firefox"}, RowOwner::user, false, FolderSearch::browser_profiles, "Firefox"},
}};
#endif

} // namespace

// A folder entry reads: base, path parts below it, owner, whether it needs administrator rights,
// then optionally the search and the browser's name. The array's size is written out, so a new row
// needs the 12 raised, and a removed one needs it lowered, or an empty row with an empty key would
// remain at the end. Designated fields must keep the order in which `Row` declares them. For
// `prefetch`, 7 * 24 * 3600 is 604800 seconds, which `files_before_of` subtracts from the current
// time.
const std::array<Row, 12> ROWS = {{
    {.key = "user_temp",
     .id = "user-temp",
     .label = "User Temp",
     .folders = {{{FolderBase::temp, {}, RowOwner::user, false}}},
     .per_profile = true,
     .glyph = "folder",
     .description = "Berkas sementara program Anda"},
    {.key = "win_temp",
     .id = "windows-temp",
     .label = "Windows Temp",
     .folders = {{{FolderBase::windows, {"Temp"}, RowOwner::system, true}}},
     .glyph = "window",
     .description = "Berkas sementara Windows dan layanannya"},
    {.key = "prefetch",
     .id = "prefetch",
     .label = "Prefetch",
     .folders = {{{FolderBase::windows, {"Prefetch"}, RowOwner::system, true}}},
     .walk = RowWalk::matching_entries,
     .entry_rule = is_prefetch_trace_name,
     .keep_younger_than = 7 * 24 * 3600,
     .glyph = "bolt",
     .description = "Jejak mulai program yang tidak dipakai Windows 7 hari terakhir"},
    {.key = "wu_cache",
     .id = "update-cache",
     .label = "Windows Update Cache",
     .folders = {{{FolderBase::windows, {"SoftwareDistribution", "Download"}, RowOwner::system, true}}},
     .glyph = "download",
     .description = "Unduhan Windows Update yang sudah terpasang"},
    {.key = "thumb",
     .id = "thumbnails",
     .label = "Thumbnail Cache",
     .folders = {{{FolderBase::local_appdata, {"Microsoft", "Windows", "Explorer"}, RowOwner::user, false}}},
     .walk = RowWalk::matching_entries,
     .entry_rule = is_thumbnail_cache_name,
     .per_profile = true,
     .glyph = "image",
     .description = "Gambar kecil yang dibuat Explorer, dibuat lagi bila perlu"},
    {.key = "recycle",
     .id = "recycle-bin",
     .label = "Recycle Bin",
     .walk = RowWalk::recycle_bins,
     .checked_at_start = false,
     .glyph = "trash",
     .description = "Berkas yang sudah Anda hapus ke Recycle Bin"},
    {.key = "recent",
     .id = "recent",
     .label = "Recent Files Log",
     .folders = {{{FolderBase::roaming_appdata, {"Microsoft", "Windows", "Recent"}, RowOwner::user, false}}},
     .walk = RowWalk::matching_entries,
     .entry_rule = is_recent_item_name,
     .per_profile = true,
     .glyph = "clock",
     .description = "Pintasan berkas yang baru dibuka, bukan item yang disematkan"},
    // The places below are shown on the card of other places and start unchecked.
    {.key = "browser_cache",
     .id = "browser-cache",
     .label = "Browser Cache",
     .folders = BROWSER_FOLDERS,
     .per_profile = true,
     .checked_at_start = false,
     .glyph = "browser",
     .description = "Cache Edge, Chrome, Brave, Vivaldi, Opera dan Firefox — bukan kata sandi, riwayat atau cookie",
     .card = RowCard::other},
    {.key = "delivery_optimization",
     .id = "delivery-optimization",
     .label = "Delivery Optimization",
     .folders = {{{FolderBase::windows,
                   {"ServiceProfiles", "NetworkService", "AppData", "Local", "Microsoft", "Windows",
                    "DeliveryOptimization", "Cache"},
                   RowOwner::system,
                   true}}},
     .checked_at_start = false,
     .glyph = "delivery",
     .description = "Salinan pembaruan yang dibagikan Windows ke PC lain — diunduh lagi bila perlu",
     .card = RowCard::other},
    {.key = "shader_cache",
     .id = "shader-cache",
     .label = "Shader Cache",
     .folders = {{{FolderBase::local_appdata, {"D3DSCache"}, RowOwner::user, false},
                  {FolderBase::local_appdata, {"NVIDIA", "DXCache"}, RowOwner::user, false},
                  {FolderBase::local_appdata, {"NVIDIA", "GLCache"}, RowOwner::user, false},
                  {FolderBase::local_appdata, {"AMD", "DxCache"}, RowOwner::user, false},
                  {FolderBase::local_appdata, {"AMD", "GLCache"}, RowOwner::user, false},
                  {FolderBase::program_data, {"NVIDIA Corporation", "NV_Cache"}, RowOwner::system, true}}},
     .checked_at_start = false,
     .glyph = "shader",
     .description = "Shader simpanan DirectX dan driver GPU — dibuat lagi saat program membutuhkannya",
     .card = RowCard::other},
    {.key = "error_reports",
     .id = "error-reports",
     .label = "Error Reports",
     .folders = {{{FolderBase::local_appdata, {"Microsoft", "Windows", "WER", "ReportQueue"}, RowOwner::user, false},
                  {FolderBase::local_appdata, {"Microsoft", "Windows", "WER", "ReportArchive"}, RowOwner::user, false},
                  {FolderBase::local_appdata, {"CrashDumps"}, RowOwner::user, false},
                  {FolderBase::program_data, {"Microsoft", "Windows", "WER", "ReportQueue"}, RowOwner::system, true},
                  {FolderBase::program_data, {"Microsoft", "Windows", "WER", "ReportArchive"}, RowOwner::system, true},
                  {FolderBase::windows, {"Minidump"}, RowOwner::system, true},
                  {FolderBase::windows, {"LiveKernelReports"}, RowOwner::system, true}}},
     .checked_at_start = false,
     .glyph = "report",
     .description = "Laporan galat dan crash dump yang sudah dikirim atau tidak dipakai lagi — bukan berkas Anda",
     .card = RowCard::other},
    {.key = "windows_old",
     .id = "windows-old",
     .label = "Previous Windows",
     // Measured only, so a scan without rights still reads what it can; never emptied.
     .folders = {{{FolderBase::system_drive, {"Windows.old"}, RowOwner::system, false}}},
     .checked_at_start = false,
     .glyph = "windows-old",
     .description = "Instalasi Windows sebelumnya — hanya dihapus oleh Windows sendiri, lewat Pengaturan",
     .card = RowCard::other,
     .shown_only = true},
}};

// Counts up to the first entry whose base is `none`, so entries must be filled without a gap:
// anything after a gap is not seen. `shader_cache` gives 6 and `recycle` gives 0. The span points
// into this row and is valid only as long as the row is.
std::span<const RowFolder> Row::folder_list() const {
    std::size_t n = 0;
    // The bound is tested first, so an array filled to its last entry is never read past its end.
    while (n < folders.size() && folders[n].base != FolderBase::none)
        ++n;
    return {folders.data(), n};
}

// Answers for the row as a whole from its first folder alone: `shader_cache` is the user's
// although its last folder is the system's. Code that judges a folder must use that folder's own
// `owner`, as `run_row_per_profile` does. A row without folders belongs to the shell.
RowOwner Row::owner() const {
    if (walk == RowWalk::recycle_bins || folder_list().empty())
        return RowOwner::shell;
    return folders[0].owner;
}

// True as soon as one folder needs rights, so `shader_cache` says true because of its last entry,
// though the other five work without. It is therefore no reason to skip the whole row;
// `run_folder` decides for each folder.
bool Row::needs_rights() const {
    for (const RowFolder& folder : folder_list())
        if (folder.needs_rights)
            return true;
    return false;
}

namespace {
// Never freed: a run may still read the table while the process ends.
std::atomic<const std::span<const Row>*> g_table{nullptr};
} // namespace

// The pointer is loaded once and then both tested and used, so a table put in place between the
// two steps cannot mix them. A span already handed out keeps showing the table it was taken from.
std::span<const Row> rows() {
    const std::span<const Row>* table = g_table.load();
    return table != nullptr ? *table : std::span<const Row>(ROWS);
}

namespace detail {
// Only the span is copied to the heap, not the rows: the caller's table must outlive every reader,
// including those that hold a `Row` pointer from a lookup. A second call replaces the pointer and
// leaves the earlier span in place for readers that still use it.
void put_rows(std::span<const Row> table) {
    g_table.store(new std::span<const Row>(table));
}
} // namespace detail

// Compares exactly, case included, and returns the first match, so keys must be unique or the
// later row is never found. The result is null for an unknown key and otherwise points into the
// table in force at the time of the call.
const Row* row_of(std::string_view key) {
    for (const Row& row : rows())
        if (row.key == key)
            return &row;
    return nullptr;
}

// The id is a separate name and cannot be derived from the key: `user_temp` has `user-temp`, but
// `wu_cache` has `update-cache`. An unknown id gives null, as with `row_of`.
const Row* row_of_id(std::string_view id) {
    for (const Row& row : rows())
        if (row.id == id)
            return &row;
    return nullptr;
}

} // namespace junk
