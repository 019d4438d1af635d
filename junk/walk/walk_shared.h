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

/// The processors this process may run on (its affinity, not the machine's cores); 0 when unknown.
/// Each system's walker defines it.
int usable_cpus();

/// Most threads one walk uses: a machine of many cores is not spent on one walk, whose system calls
/// past that mostly wait on the kernel's locks of folders and names.
inline constexpr int MAX_WALK_THREADS = 8;

/// Threads for one walk: the processors the process may use, at most MAX_WALK_THREADS.
inline int walk_threads() {
    const int forced = max_threads_override.load(std::memory_order_relaxed);
    if (forced > 0)
        return forced;
    int cpus = usable_cpus();
    if (cpus <= 0)
        cpus = static_cast<int>(std::thread::hardware_concurrency());
    return cpus <= 0 ? 1 : cpus < MAX_WALK_THREADS ? cpus : MAX_WALK_THREADS;
}

/// The age rule of `Pin::files_before` (0: every file), times in seconds since 1970.
inline bool old_enough(std::int64_t before, std::int64_t written, std::int64_t created) {
    return before == 0 || (written < before && created < before);
}

} // namespace junk::detail
