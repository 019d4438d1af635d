// How a clean divides the bar among its rows.
#include <gtest/gtest.h>

#include <limits>

#include "clean_shares.h"

// A tenth of the bar is split equally as floors and the rest goes by bytes. For {900, 0, 100} the
// first row gets 0.1/3 + 0.9 × 0.9, the second only 0.1/3, and the third 0.1/3 + 0.9 × 0.1, which
// brings the end to 1.0. Without a scan, or with a total of zero, the rows share the bar equally.
TEST(CleanSpans, RowsWeighByTheirScannedBytesOverASmallFloor) {
    // Two of these overflow a signed 64-bit sum, so the case that uses them fails if the total is
    // added up in that type.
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
        // The loop indexes both lists by the same i, so a difference in length has to stop the
        // test.
        ASSERT_EQ(spans.size(), c.ends.size());
        double start = 0.0;
        for (std::size_t i = 0; i < spans.size(); ++i) {
            // Each row must begin where the one before it ended, leaving no gap or overlap in the
            // bar.
            EXPECT_DOUBLE_EQ(spans[i].start, start) << "row " << i;
            EXPECT_NEAR(spans[i].end, c.ends[i], 1e-12) << "row " << i;
            EXPECT_GE(spans[i].end - spans[i].start, ROW_FLOOR_SHARE / static_cast<double>(spans.size()) - 1e-12)
                << "row " << i << " keeps its floor";
            start = spans[i].end;
        }
        // Compared exactly, unlike the other ends, so rounding in the sums must not leave the bar
        // just short of full.
        EXPECT_EQ(spans.back().end, 1.0) << "the last row ends the bar exactly";
    }
    EXPECT_TRUE(clean_spans({}, true).empty());
}

// With figures the position is the freed part of the scanned bytes, at most all of it: 500 of 1000
// gives 0.2 + 0.4 × 0.5 = 0.4. Without them it nears 0.9 of the span and is half way there at 64
// MB, 0.2 + 0.4 × 0.45 = 0.38, so the last stretch is left for the row's real end.
TEST(BarWithin, ByFiguresOrApproachingTheEndWithout) {
    const BarSpan span{0.2, 0.6};
    constexpr std::int64_t MB = 1024 * 1024;
    struct Case {
        const char* name;
        bool by_figures;
        std::int64_t scanned, freed;
        double at;
    };
    const Case cases[] = {
        {"by figures: nothing gone yet", true, 1000, 0, 0.2},
        {"by figures: half of what was scanned", true, 1000, 500, 0.4},
        {"by figures: more than scanned stops at the end", true, 1000, 5000, 0.6},
        {"by figures: a row scanned at 0 waits for its end", true, 0, 5000, 0.2},
        {"no figures: nothing gone yet", false, 0, 0, 0.2},
        {"no figures: half way at 64 MB", false, 0, 64 * MB, 0.2 + 0.4 * 0.45},
        {"no figures: never past the cap", false, 0, std::int64_t{1} << 50, 0.2 + 0.4 * 0.9},
        {"no figures: a negative report counts as nothing", false, 0, -7, 0.2},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(bar_within(span, c.by_figures, c.scanned, c.freed), c.at, 1e-6) << c.name;
    // Without figures every byte more moves it on, however many have gone.
    double last = span.start;
    // Quadruples from 1 MB to exactly 2^40 bytes. The comparison is strict, so the curve may
    // flatten but must not stand still within this range.
    for (std::int64_t freed = MB; freed <= (std::int64_t{1} << 40); freed *= 4) {
        const double at = bar_within(span, false, 0, freed);
        EXPECT_GT(at, last) << freed;
        last = at;
    }
}

TEST(BarWithin, FiguresOnlyAfterAScanThatFoundSomething) {
    EXPECT_FALSE(spans_by_figures({100, 200}, false));
    EXPECT_FALSE(spans_by_figures({0, 0}, true));
    // One row with bytes is enough for the whole list to go by figures; its row scanned at 0 is
    // then the kind that waits at its start in the test above.
    EXPECT_TRUE(spans_by_figures({0, 200}, true));
}
