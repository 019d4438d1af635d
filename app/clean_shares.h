#pragma once

#include <cstdint>
#include <vector>

// The stretch of the progress bar each row of a clean moves it through, in the clean's order.
struct BarSpan {
    double start = 0.0;
    double end = 0.0;
};

// Every row keeps this part of the bar, shared equally, however little its scan found: a row measured
// at 0 still moves the bar, and one that frees more than it was scanned at cannot stall the rest.
inline constexpr double ROW_FLOOR_SHARE = 0.1;

// After a scan the rows weigh by the bytes it measured (`scanned`, one per row), on top of the floor;
// without a scan, or when it found nothing at all, every row weighs alike. The spans follow each other
// from 0, and the last one ends at exactly 1.
std::vector<BarSpan> clean_spans(const std::vector<std::int64_t>& scanned, bool after_scan);
