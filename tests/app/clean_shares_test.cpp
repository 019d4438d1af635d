// How a clean divides the bar among its rows.
#include <gtest/gtest.h>

#include <limits>

#include "clean_shares.h"

TEST(CleanSpans, RowsWeighByTheirScannedBytesOverASmallFloor) {
    constexpr std::int64_t BIG = std::numeric_limits<std::int64_t>::max();
    struct Case {
        const char* name;
        std::vector<std::int64_t> scanned;
        bool after_scan;
        std::vector<double> ends;
    };
    const Case cases[] = {
        {"no scan: equal steps", {900, 0, 100}, false, {1.0 / 3, 2.0 / 3, 1.0}},
        {"a scan that found nothing: equal steps", {0, 0, 0, 0}, true, {0.25, 0.5, 0.75, 1.0}},
        {"by bytes, each with its floor", {900, 0, 100}, true, {0.1 / 3 + 0.81, 0.2 / 3 + 0.81, 1.0}},
        {"one row", {12345}, true, {1.0}},
        {"one row holds it all",
         {1'000'000'000, 0, 0, 0, 0, 0},
         true,
         {0.1 / 6 + 0.9, 0.2 / 6 + 0.9, 0.3 / 6 + 0.9, 0.4 / 6 + 0.9, 0.5 / 6 + 0.9, 1.0}},
        {"sizes near the 64-bit limit", {BIG, BIG}, true, {0.5, 1.0}},
        {"a negative size counts as nothing", {-5, 10}, true, {0.05, 1.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<BarSpan> spans = clean_spans(c.scanned, c.after_scan);
        ASSERT_EQ(spans.size(), c.ends.size());
        double start = 0.0;
        for (std::size_t i = 0; i < spans.size(); ++i) {
            EXPECT_DOUBLE_EQ(spans[i].start, start) << "row " << i;
            EXPECT_NEAR(spans[i].end, c.ends[i], 1e-12) << "row " << i;
            EXPECT_GE(spans[i].end - spans[i].start, ROW_FLOOR_SHARE / static_cast<double>(spans.size()) - 1e-12)
                << "row " << i << " keeps its floor";
            start = spans[i].end;
        }
        EXPECT_EQ(spans.back().end, 1.0) << "the last row ends the bar exactly";
    }
    EXPECT_TRUE(clean_spans({}, true).empty());
}
