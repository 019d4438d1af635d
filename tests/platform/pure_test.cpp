// Pure helpers that behave the same on every system.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "elevation.h"
#include "platform.h"

namespace {

TEST(RoundCornerDiameter, FivePercentOfTheShorterSideWithinLimits) {
    struct Case {
        int width;
        int height;
        int expected;
    };
    const Case cases[] = {
        {560, 778, 28},   // the program's own window
        {778, 560, 28},   // the shorter side counts, whichever it is
        {600, 700, 30},   //
        {619, 700, 30},   // truncated, not rounded
        {620, 700, 31},   //
        {1279, 1300, 63}, //
        {1280, 1300, 64}, // upper limit reached exactly
        {4000, 3000, 64}, // huge windows stay at 64
        {100, 50, 28},    // tiny windows stay at 28
        {0, 0, 28},       //
        {-40, 900, 28},   // a nonsense rectangle still gives a usable diameter
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::round_corner_diameter(c.width, c.height), c.expected) << c.width << " x " << c.height;
}

TEST(ElevationParameters, QuotesEachArgumentAfterTheProgramName) {
    struct Case {
        std::vector<std::string> args;
        std::string expected;
    };
    const Case cases[] = {
        {{}, ""},
        {{"Dustrova.exe"}, ""},
        {{"Dustrova.exe", "a"}, R"("a")"},
        {{"Dustrova.exe", "a", "b c"}, R"("a" "b c")"},
        {{"Dustrova.exe", ""}, R"("")"},
        {{"Dustrova.exe", "", "x"}, R"("" "x")"},
        {{"Dustrova.exe", "a\tb"}, "\"a\tb\""},
        {{"Dustrova.exe", "sampah ✓ é"}, R"("sampah ✓ é")"},
        // Backslashes that are not followed by a quote are literal and stay single.
        {{"Dustrova.exe", R"(C:\Windows\Temp)"}, R"("C:\Windows\Temp")"},
        {{"Dustrova.exe", R"(\\server\share)"}, R"("\\server\share")"},
        {{"Dustrova.exe", R"(a\\b)"}, R"("a\\b")"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(desktop::elevation_parameters(c.args), c.expected) << testing::PrintToString(c.args);
}

// In the plain "…" form these would end the quoted argument early or swallow the closing quote,
// and the elevated copy would split its arguments differently.
TEST(ElevationParameters, EscapesQuotesAndTheBackslashesBeforeThem) {
    struct Case {
        std::string arg;
        std::string expected;
    };
    const Case cases[] = {
        {R"(")", R"("\"")"},
        {R"(say "hi")", R"("say \"hi\"")"},
        {R"(C:\dir\)", R"("C:\dir\\")"},
        {R"(C:\a b\)", R"("C:\a b\\")"},
        {R"(C:\dir\\)", R"("C:\dir\\\\")"},
        {R"(a\"b)", R"("a\\\"b")"},
        {R"(a\\"b)", R"("a\\\\\"b")"},
        {R"(\)", R"("\\")"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(desktop::elevation_parameters({"Dustrova.exe", c.arg}), c.expected) << c.arg;

    EXPECT_EQ(desktop::elevation_parameters({"Dustrova.exe", R"(C:\dir\)", "next"}), R"("C:\dir\\" "next")");
}

} // namespace
