#pragma once

// Pieces both walkers share: the test hook's state and the thumbnail name rule.

#include <atomic>
#include <cstdint>
#include <thread>

#include "race_hook.h"

namespace junk::detail {

// Plain atomics: nothing here has a destructor, so a walk still running at exit is safe.
extern std::atomic<race_hook::Hook> hook_function;
extern std::atomic<void*> hook_context;
extern std::atomic<int> max_threads_override;
extern std::atomic<bool> openat2_allowed;

inline void at(race_hook::Point point, int dirfd, const char* name) {
    if (const race_hook::Hook hook = hook_function.load(std::memory_order_acquire))
        hook(point, dirfd, name, hook_context.load(std::memory_order_relaxed));
}

/// Threads for one walk: the cores, at most 4 (beyond that the kernel's locks dominate).
inline int walk_threads() {
    const int forced = max_threads_override.load(std::memory_order_relaxed);
    if (forced > 0)
        return forced;
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : static_cast<int>(cores < 4 ? cores : 4);
}

/// The age rule of `Pin::files_before` (0: every file), times in seconds since 1970.
inline bool old_enough(std::int64_t before, std::int64_t written, std::int64_t created) {
    return before == 0 || (written < before && created < before);
}

} // namespace junk::detail
