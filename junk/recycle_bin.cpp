/*
 * Measures the bin before and after emptying it and reports the difference as bytes freed; off
 * Windows both functions give 0.
 */
#include "operations.h"

#include <algorithm>

#include "platform/platform.h"

namespace junk {

std::int64_t recycle_bin_size() {
    if (!platform::is_windows())
        return 0;
    return std::max<std::int64_t>(platform::query_recycle_bin_size().value_or(0), 0);
}

std::int64_t empty_recycle_bin() {
    if (!platform::is_windows())
        return 0;
    const std::int64_t before = recycle_bin_size();
    platform::empty_recycle_bins(); // a failure shows in the size measured after
    // A bin that grows from 10 to 15 bytes meanwhile gives 0, not -5.
    return std::max<std::int64_t>(before - recycle_bin_size(), 0);
}

} // namespace junk
