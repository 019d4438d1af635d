#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "operations.h"

namespace junk {

/// One junk category: a row of the window, a step of every run.
struct Category {
    std::string_view key;
    std::string_view label;
    std::int64_t (*size)();                          // bytes held now
    std::int64_t (*clean)(const Progress& progress); // bytes freed by emptying
    bool checked_at_start;
};

/// The seven categories, in the order of the rows, of every run and of every total.
extern const std::array<Category, 7> ITEMS;

/// Why a row's place may hold nothing, for the window to tell.
enum class PlaceState {
    found,   // the folder (or the recycle bin) is there and is measured
    missing, // not set, or no such folder
    refused, // a protected or system folder, a root, a path with ".."
    shared,  // the same folder as an earlier row, which measures and empties it
};

/// What a row covers, worked out once at start with the locations.
struct Place {
    std::vector<std::string> folders; // UTF-8; as resolved, or as asked when refused or missing
    PlaceState state = PlaceState::found;
    std::string_view shared_with; // the label of the earlier row, when shared
};

/// Whether the last measure or empty of the row with `key` found another object at its folder's
/// path than the folder judged at start (renamed away or replaced), and so skipped it.
bool moved_since_start(std::string_view key);

/// The age rule of every later measure and empty of the folder rows (`Pin::files_before`): only files
/// whose last write and creation times are both before `unix_seconds` count and go; 0 for every file.
void set_files_before(std::int64_t unix_seconds);

/// The place of the row with `key`; a missing place for an unknown key.
Place place_of(std::string_view key);

} // namespace junk
