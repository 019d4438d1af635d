/*
 * Divides the progress bar among a clean's rows, then places the bar inside one row's span as its
 * bytes go.
 */
#include "clean_shares.h"

#include <algorithm>

std::vector<BarSpan> clean_spans(const std::vector<std::int64_t>& scanned, bool after_scan) {
    const std::size_t n = scanned.size();
    std::vector<BarSpan> spans(n);
    if (n == 0)
        return spans;
    // Summed as doubles: sizes near the 64-bit limit must not overflow the total.
    double total = 0.0;
    for (const std::int64_t bytes : scanned)
        total += static_cast<double>(std::max<std::int64_t>(bytes, 0));
    const bool by_bytes = after_scan && total > 0.0; // as spans_by_figures
    // Rows scanned at 300 and 100 bytes get 0.05 each, plus 0.675 and 0.225 by size: spans 0 to
    // 0.725 and 0.725 to 1.
    const double floor = by_bytes ? ROW_FLOOR_SHARE / static_cast<double>(n) : 1.0 / static_cast<double>(n);
    double at = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        double share = floor;
        if (by_bytes)
            share += (1.0 - ROW_FLOOR_SHARE) * static_cast<double>(std::max<std::int64_t>(scanned[i], 0)) / total;
        spans[i].start = at;
        at = std::min(at + share, 1.0);
        // Rounding could leave the sum just short of 1.
        spans[i].end = i + 1 == n ? 1.0 : at;
    }
    return spans;
}

bool spans_by_figures(const std::vector<std::int64_t>& scanned, bool after_scan) {
    // One positive size is equivalent to the total test in `clean_spans`, where negatives count as
    // 0.
    return after_scan && std::any_of(scanned.begin(), scanned.end(), [](std::int64_t bytes) { return bytes > 0; });
}

double bar_within(const BarSpan& span, bool by_figures, std::int64_t scanned, std::int64_t freed) {
    const double gone = static_cast<double>(std::max<std::int64_t>(freed, 0));
    // Unmeasured, 64 MiB freed gives 0.9 * 0.5 = 0.45 of the span.
    double part = 0.0;
    if (by_figures)
        part = scanned > 0 ? std::min(gone / static_cast<double>(scanned), 1.0) : 0.0;
    else
        part = UNMEASURED_CAP * gone / (gone + HALF_WAY_BYTES);
    return std::min(span.start + part * (span.end - span.start), span.end);
}
