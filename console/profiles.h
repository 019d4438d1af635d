#pragma once

// Every local profile's own Temp, Explorer and Recent folders, for a clean run with rights.

#include <cstdint>
#include <string_view>
#include <vector>

#include "report.h"

namespace console {

/// The rows that every profile has a folder of: User Temp, Thumbnail Cache and Recent Files Log.
bool is_profile_row(std::string_view key);

/// One result per profile of the system's profile list for the row `key`: its folder judged by the
/// engine's one judge as that profile's own, required to lie inside that profile (by identity),
/// pinned, then measured or emptied with the run's age rule (`files_before`, 0 for none).
std::vector<RowResult> run_profile_rows(std::string_view key, bool clean, std::int64_t files_before);

} // namespace console
