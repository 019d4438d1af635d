#pragma once

// The name rules of the rows that take only some entries of their folder (`RowWalk::matching_entries`).
// ASCII case folding only: the locale must never change which files are deleted.

#include <string_view>

namespace junk {

/// A shortcut to a recently used item (`*.lnk` directly in Recent). The jump lists beside them
/// (AutomaticDestinations, CustomDestinations), which also hold the user's pinned items, are folders and
/// never match; neither does desktop.ini.
bool is_recent_item_name(std::string_view name);

/// A trace Windows writes for a program it starts (`*.pf`); Prefetch's Layout.ini, its Ag*.db databases
/// and the ReadyBoot folder never match.
bool is_prefetch_trace_name(std::string_view name);

} // namespace junk
