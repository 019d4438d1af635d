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

// Without a scan's figures a row's part of the bar still moves as its bytes go: this many bytes freed
// take it half way, and it never passes this much of the span before the row is done.
inline constexpr double HALF_WAY_BYTES = 64.0 * 1024 * 1024;
inline constexpr double UNMEASURED_CAP = 0.9;

// Where the bar stands in a row's span once `freed` bytes have gone. With the scan's figures
// (`by_figures`) it is the freed share of what the row was scanned at, up to the span's end, and a row
// scanned at 0 waits for its end; without them, the share above that approaches the cap.
double bar_within(const BarSpan& span, bool by_figures, std::int64_t scanned, std::int64_t freed);

// Whether a clean's spans weigh by the scan's figures (`clean_spans` gives them by bytes).
bool spans_by_figures(const std::vector<std::int64_t>& scanned, bool after_scan);
