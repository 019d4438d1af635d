// Pure helpers that behave the same on every system.

#include <algorithm>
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

// An administrator's token with no linked half is judged as the limited token Windows would make of it:
// the administrator groups only deny; every other group and the user stay.
TEST(WithoutAdministrators, TheAdminGroupsOnlyDeny) {
    const platform::TokenAccounts full = {"S-1-5-18",
                                          {"S-1-5-32-544", "S-1-1-0", "S-1-5-114", "S-1-5-21-1-2-3-512",
                                           "S-1-5-21-1-2-3-519", "S-1-5-21-1-2-3-1512", "S-1-5-11"},
                                          {"S-1-5-32-555"}};
    const platform::TokenAccounts limited = platform::without_administrators(full);
    EXPECT_EQ(limited.user, "S-1-5-18");
    EXPECT_EQ(limited.enabled, (std::vector<std::string>{"S-1-1-0", "S-1-5-21-1-2-3-1512", "S-1-5-11"}));
    EXPECT_EQ(limited.deny_only, (std::vector<std::string>{"S-1-5-32-555", "S-1-5-32-544", "S-1-5-114",
                                                           "S-1-5-21-1-2-3-512", "S-1-5-21-1-2-3-519"}));
    const platform::TokenAccounts standard = platform::standard_user_of("S-1-5-21-1-2-3-1001");
    EXPECT_EQ(standard.user, "S-1-5-21-1-2-3-1001");
    EXPECT_TRUE(standard.deny_only.empty());
    for (const char* group : {"S-1-5-32-545", "S-1-5-11", "S-1-1-0", "S-1-5-4"})
        EXPECT_NE(std::find(standard.enabled.begin(), standard.enabled.end(), group), standard.enabled.end()) << group;
    EXPECT_EQ(std::find(standard.enabled.begin(), standard.enabled.end(), "S-1-5-32-544"), standard.enabled.end());
}
