#pragma once

// What each system's walker gives the shared set-up of walk.cpp: the folder opened by its path, what
// it is, and the walk of its tree. Internal to the walkers.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "walk.h"

namespace junk::detail {

enum class WalkMode { measure, clean };

/// One walk, as the shared set-up hands it to the system's tree walk.
struct WalkPlan {
    WalkMode mode;
    const WalkOptions& options;
    std::vector<PlaceId> skip; // the pin's and the options' folders to leave alone
    std::int64_t files_before; // the age rule; 0 for every file
};

/// The location opened by its path with no link followed (Linux: at any step; Windows: the object
/// itself, reached by no reparse point), known to be a folder. Defined by each system.
struct WalkRoot;
struct WalkRootClose {
    void operator()(WalkRoot* root) const;
};
using WalkRootPtr = std::unique_ptr<WalkRoot, WalkRootClose>;

/// Null when the path does not open as a folder that way.
WalkRootPtr open_walk_root(const std::filesystem::path& path);
/// What the opened folder is, in the form a `Pin` holds.
PlaceId walk_root_id(const WalkRoot& root);
/// The mount it lies on (Linux); 0 where unknown and on Windows.
std::uint64_t walk_root_mount(const WalkRoot& root);
/// Walks the tree below `root` (which it closes), adding to `result`. Progress is the set-up's
/// to end with; the walk only reports on the way.
void walk_tree(WalkRootPtr root, const WalkPlan& plan, WalkResult& result);

} // namespace junk::detail
