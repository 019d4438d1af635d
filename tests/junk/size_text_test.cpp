#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "size_text.h"

namespace {

TEST(HumanSize, Table) {
    struct Case {
        double bytes;
        const char* text;
    };
    const Case cases[] = {
        {0, "0 B"},
        {1, "1 B"},
        {1023, "1023 B"},
        {1023.9, "1023 B"}, // whole bytes are cut, not rounded
        {0.7, "0 B"},
        {1024, "1.0 KB"},
        {1536, "1.5 KB"},
        {1024 * 1.04, "1.0 KB"},
        {1024 * 1.05 + 1, "1.1 KB"},
        {1048575, "1024.0 KB"}, // unit picked before rounding
        {1048576, "1.0 MB"},
        {20971520, "20.0 MB"},
        {1073741823, "1024.0 MB"},
        {1073741824, "1.00 GB"},
        {1073741824.0 * 1.005 + 1, "1.01 GB"},
        {1099511627775.0, "1024.00 GB"},
        {1099511627776.0, "1.00 TB"},
        {1099511627776.0 * 2048, "2048.00 TB"}, // no unit past TB
        {512.5 * 1024, "512.5 KB"},             // a count-up passes fractions
        {std::numeric_limits<double>::quiet_NaN(), "0 B"},
        {-0.4, "0 B"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(junk::human_size(c.bytes), c.text) << c.bytes;
}

TEST(HumanSize, LargestCountsStayReadable) {
    const std::string text = junk::human_size(9.2e18); // about the largest 64-bit count
    EXPECT_EQ(text.substr(text.size() - 3), " TB");
    EXPECT_EQ(junk::human_size(1e300).substr(0, 5), "90949"); // far past any disk, still whole
}

} // namespace
