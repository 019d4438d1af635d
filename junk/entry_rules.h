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

/// Windows' complete or kernel memory dump, written directly in the Windows folder after a crash.
inline constexpr std::string_view MEMORY_DUMP_NAME = "MEMORY.DMP";

/// Exactly `MEMORY_DUMP_NAME`, in any case, as Windows compares names: no other character upper-cases to
/// one of its letters, so ASCII folding is that comparison here. Nothing longer or shorter matches
/// ("MEMORY.DMP.bak", "MEMORY.DMP.", "MEMORY1.DMP").
bool is_memory_dump_name(std::string_view name);

} // namespace junk
