#include "rows.h"

#include <atomic>

#include "entry_rules.h"
#include "operations.h"
#include "rows_detail.h"

namespace junk {

const std::array<Row, 7> ROWS = {{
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
}};

std::span<const RowFolder> Row::folder_list() const {
    std::size_t n = 0;
    while (n < folders.size() && folders[n].base != FolderBase::none)
        ++n;
    return {folders.data(), n};
}

RowOwner Row::owner() const {
    if (walk == RowWalk::recycle_bins || folder_list().empty())
        return RowOwner::shell;
    return folders[0].owner;
}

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

std::span<const Row> rows() {
    const std::span<const Row>* table = g_table.load();
    return table != nullptr ? *table : std::span<const Row>(ROWS);
}

namespace detail {
void put_rows(std::span<const Row> table) {
    g_table.store(new std::span<const Row>(table));
}
} // namespace detail

const Row* row_of(std::string_view key) {
    for (const Row& row : rows())
        if (row.key == key)
            return &row;
    return nullptr;
}

const Row* row_of_id(std::string_view id) {
    for (const Row& row : rows())
        if (row.id == id)
            return &row;
    return nullptr;
}

} // namespace junk
