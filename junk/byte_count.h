#pragma once

// Byte sums the walkers and the window share: they never wrap, and a file counts what it really occupies.

#include <cstdint>
#include <limits>

namespace junk {

inline constexpr std::int64_t MAX_BYTES = std::numeric_limits<std::int64_t>::max();

/// a + b for non-negative counts, stopping at MAX_BYTES instead of wrapping.
inline std::int64_t add_saturated(std::int64_t a, std::int64_t b) {
    return a > MAX_BYTES - b ? MAX_BYTES : a + b;
}

/// The bytes a file gives back when it goes: its size, or what is allocated to it when that is
/// less (a sparse or compressed file). Both as the system reports them, unsigned.
inline std::int64_t counted_size(std::uint64_t size, std::uint64_t allocated) {
    const std::uint64_t bytes = size < allocated ? size : allocated;
    return bytes > static_cast<std::uint64_t>(MAX_BYTES) ? MAX_BYTES : static_cast<std::int64_t>(bytes);
}

} // namespace junk
