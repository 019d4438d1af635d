// The temporary-file rules as text: which lines of tmpfiles.d exclude a path, and which files are in
// force when the administrator's, the run time's and the distribution's folders hold the same name.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "place/temp_rules.h"

namespace {

using junk::TmpfilesExclusion;

// Each case parses one whole text and compares the full list in order, so a line wrongly accepted
// fails as surely as one that is missed.
TEST(TmpfilesRules, OnlyTheExcludingLinesCountTheirSpecifiersFilledIn) {
    // The boot id comes first and the machine id second: %b becomes 0f1e2d3c and %m becomes
    // m4c41n3.
    const junk::TmpfilesSpecifiers here{"0f1e2d3c", "m4c41n3"};
    struct Case {
        const char* what;
        const char* text;
        std::vector<TmpfilesExclusion> expected;
    };
    // The bool is with_contents, true for x and false for X. A trailing slash is cut, so
    // /var/tmp/b/ gives /var/tmp/b. An unknown specifier widens to a star, %u-cache to *-cache,
    // while a lone percent sign at the end stays as it is.
    const Case cases[] = {
        {"x keeps the path and below it, X the path itself",
         "x /tmp/systemd-private-%b-*\nX /tmp/systemd-private-%b-*/tmp\n",
         {{"/tmp/systemd-private-0f1e2d3c-*", true}, {"/tmp/systemd-private-0f1e2d3c-*/tmp", false}}},
        {"other types, comments and blank lines give nothing",
         "# x /tmp/commented\n\n   \nD /tmp 1777 root root 10d\nq /var/tmp 1777 root root 30d\nR! "
         "/tmp/systemd-private-*\n"
         "r! /tmp/.X[0-9]*-lock\nxx /tmp/not-a-type\n",
         {}},
        {"modifiers after the letter, tabs, trailing fields and a final line without its end",
         "x!\t/var/tmp/a  -  -  -  -\nX- /var/tmp/b/",
         {{"/var/tmp/a", true}, {"/var/tmp/b", false}}},
        {"a quoted path with a space and an escaped quote",
         "x \"/tmp/with space\"\nx '/tmp/single'\nx /tmp/back\\\"slash\n",
         {{"/tmp/with space", true}, {"/tmp/single", true}, {"/tmp/back\"slash", true}}},
        {"%% is a percent sign, %m the machine, and a specifier not known here matches anything",
         "x /tmp/100%%\nx /tmp/%m.lock\nx /tmp/%u-cache\nx /tmp/end%\n",
         {{"/tmp/100%", true}, {"/tmp/m4c41n3.lock", true}, {"/tmp/*-cache", true}, {"/tmp/end%", true}}},
        {"a path that is not absolute, or none, is no rule", "x relative/path\nx\nX %h/x\n", {}},
        {"Windows line ends", "x /tmp/crlf\r\n", {{"/tmp/crlf", true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(junk::tmpfiles_exclusions(c.text, here), c.expected);
    }
    // Without a boot id known, %b matches any boot's.
    const std::vector<TmpfilesExclusion> any_boot{{"/tmp/systemd-private-*-*", true}};
    EXPECT_EQ(junk::tmpfiles_exclusions("x /tmp/systemd-private-%b-*", {}), any_boot);
}

TEST(TmpfilesRules, TheAdministratorsFileOverridesTheDistributionsOfTheSameName) {
    // Folders are given in order of precedence. tmp.conf is in all three and counts once, from
    // /etc. notes.txt has the wrong ending, and a bare ".conf" has no name before it, so both are
    // dropped.
    const std::vector<std::string> in_force = junk::tmpfiles_in_force({
        {"/etc/tmpfiles.d", {"tmp.conf", "local.conf", "notes.txt", ".conf"}},
        {"/run/tmpfiles.d", {"tmp.conf", "run.conf"}},
        {"/usr/lib/tmpfiles.d", {"tmp.conf", "x11.conf", "systemd-tmp.conf", "local.conf"}},
    });
    // Sorted by file name across the folders, not by full path: local, run, systemd-tmp, tmp, x11.
    // That is why an /etc file stands between two from /usr/lib.
    EXPECT_EQ(in_force, (std::vector<std::string>{"/etc/tmpfiles.d/local.conf", "/run/tmpfiles.d/run.conf",
                                                  "/usr/lib/tmpfiles.d/systemd-tmp.conf", "/etc/tmpfiles.d/tmp.conf",
                                                  "/usr/lib/tmpfiles.d/x11.conf"}));
    EXPECT_TRUE(junk::tmpfiles_in_force({}).empty());
}

// with_contents must be true for each pattern, so that the sockets inside are kept along with the
// folder. The closing comparison fixes the exact list and its order.
TEST(TmpfilesRules, TheSocketFoldersOfX11AndIceAreKeptWhole) {
    std::vector<std::string> patterns;
    for (const TmpfilesExclusion& e : junk::socket_folder_exclusions()) {
        EXPECT_TRUE(e.with_contents) << e.pattern;
        patterns.push_back(e.pattern);
    }
    EXPECT_EQ(patterns, (std::vector<std::string>{"/tmp/.X11-unix", "/tmp/.ICE-unix", "/tmp/.XIM-unix",
                                                  "/tmp/.font-unix", "/tmp/.Test-unix"}));
}

} // namespace
