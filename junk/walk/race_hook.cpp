/*
 * Keeps the walk's test settings in process-wide atomics, so that a setter can store one while
 * other threads read it without a lock.
 */
#include "race_hook.h"

#include "walk_shared.h"

namespace junk {

namespace detail {
std::atomic<race_hook::Hook> hook_function{nullptr};
std::atomic<void*> hook_context{nullptr};
std::atomic<int> max_threads_override{0};
std::atomic<bool> openat2_allowed{true};
std::atomic<bool> unique_mount_ids_allowed{true};
} // namespace detail

void race_hook::set_hook(Hook hook, void* context) {
    // The context goes first: the release store of the hook below makes it visible to a thread
    // that acquires that hook.
    detail::hook_context.store(context, std::memory_order_relaxed);
    detail::hook_function.store(hook, std::memory_order_release);
}

void race_hook::set_max_threads(int threads) {
    detail::max_threads_override.store(threads, std::memory_order_relaxed);
}

void race_hook::set_use_openat2(bool use) {
    detail::openat2_allowed.store(use, std::memory_order_relaxed);
}

void race_hook::set_use_unique_mount_ids(bool use) {
    detail::unique_mount_ids_allowed.store(use, std::memory_order_relaxed);
}

} // namespace junk
