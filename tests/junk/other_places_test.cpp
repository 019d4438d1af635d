// The other places end to end on Linux, through the one road the window and the console take: the
// browsers' caches under the home's .cache found and emptied, a running browser left whole and told,
// and the previous installation never emptied.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "child_process.h"
#include "outcome_text.h"
#include "row_outcome.h"
#include "rows.h"
#include "temp_tree.h"

namespace fs = std::filesystem;

namespace {

// Creates the missing parent folders first, because opening a stream for writing does not make
// them. The file holds exactly `size` bytes, so the sizes the tests pass in can be added up by
// hand against the totals a row reports.
void write(const fs::path& path, std::size_t size) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << std::string(size, 'b');
}

// Ends every line with a newline and keeps the order given, so one string comparison checks the
// wording, the order and the absence of extra lines. An outcome with no lines gives an empty
// string.
std::string lines_of(const junk::RowOutcome& outcome, junk::RowAction action) {
    std::string text;
    for (const junk::OutcomeLine& line : junk::outcome_lines(outcome, action, junk::Face::console))
        text += line.text + "\n";
    return text;
}

TEST(OtherPlaces, BrowserCacheThroughTheOneRoad) {
    TempTree tree(open_temp_folder());
    const fs::path home = tree.dir("home");
    const fs::path cache = home / ".cache";
    write(cache / "google-chrome" / "Default" / "Cache" / "Cache_Data" / "f_1", 6000);
    write(cache / "google-chrome" / "Profile 1" / "Code Cache" / "js" / "i", 3000);
    write(cache / "google-chrome" / "Default" / "Cookies", 100); // no such file there, but it stays
    write(cache / "microsoft-edge" / "Default" / "GPUCache" / "data_0", 2000);
    write(cache / "mozilla" / "firefox" / "p.default" / "cache2" / "entries" / "E", 5000);
    write(cache / "mozilla" / "firefox" / "p.default" / "startupCache" / "s", 700); // not the HTTP cache
    write(cache / "vivaldi" / "Default" / "Cache" / "v", 4000);
    fs::create_directories(home / ".config" / "vivaldi");
    // The link's target does not exist and need not: the name of the lock in the profile folder is
    // what marks Vivaldi as running, while its cache lies apart under .cache.
    fs::create_symlink("host-1234", home / ".config" / "vivaldi" / "SingletonLock");
    const auto got = in_child_text([&]() -> std::string {
        // The environment is changed in the child, so the test process keeps its own. An inherited
        // XDG_CACHE_HOME could otherwise point away from the made-up home's .cache.
        for (const char* name : {"TMPDIR", "TEMP", "TMP", "WINDIR", "LOCALAPPDATA", "APPDATA", "XDG_CACHE_HOME"})
            ::unsetenv(name);
        ::setenv("HOME", home.c_str(), 1);
        const junk::Row* row = junk::row_of("browser_cache");
        if (!row)
            return "no row";
        // Left at its default action, this run only looks. The clean after it must therefore find
        // the same 16000 bytes still in place.
        junk::RowRun scan;
        const junk::RowOutcome scanned = junk::run_row(*row, scan);
        junk::RowRun clean;
        clean.action = junk::RowAction::empty;
        const junk::RowOutcome cleaned = junk::run_row(*row, clean);
        return "scan=" + std::to_string(scanned.bytes) + " " + std::string(junk::state_name(scanned.state)) +
               " clean=" + std::to_string(cleaned.bytes) + " files=" + std::to_string(cleaned.files) + "\n" +
               lines_of(cleaned, junk::RowAction::empty);
    });
    ASSERT_TRUE(got.has_value());
    // 6000 + 3000 + 2000 + 5000 = 16000 bytes in four files, and 16000 / 1024 = 15.6 KB. The 100
    // bytes of Cookies, the 700 of startupCache and Vivaldi's 4000 are in neither figure.
    EXPECT_EQ(*got, "scan=16000 found clean=16000 files=4\n"
                    "→ 15.6 KB dibersihkan\n"
                    "→ Vivaldi sedang berjalan, dilewati\n");
    EXPECT_FALSE(fs::exists(cache / "google-chrome" / "Default" / "Cache" / "Cache_Data" / "f_1"));
    EXPECT_TRUE(fs::exists(cache / "google-chrome" / "Default" / "Cookies"));
    EXPECT_TRUE(fs::exists(cache / "mozilla" / "firefox" / "p.default" / "startupCache" / "s"));
    EXPECT_TRUE(fs::exists(cache / "vivaldi" / "Default" / "Cache" / "v"));
}

// Here the running browser is the only one with a cache, so nothing is freed and the row's state
// itself must say why, without being classed as a problem.
TEST(OtherPlaces, OnlyARunningBrowserIsInUseNotAProblem) {
    TempTree tree(open_temp_folder());
    const fs::path home = tree.dir("home");
    write(home / ".cache" / "google-chrome" / "Default" / "Cache" / "f", 4000);
    fs::create_directories(home / ".config" / "google-chrome");
    fs::create_symlink("host-1", home / ".config" / "google-chrome" / "SingletonLock");
    const auto got = in_child_text([&]() -> std::string {
        ::setenv("HOME", home.c_str(), 1);
        junk::RowRun clean;
        clean.action = junk::RowAction::empty;
        const junk::RowOutcome out = junk::run_row(*junk::row_of("browser_cache"), clean);
        // The word "problem" is added only when the state is one, so the exact comparison below
        // also proves that it is not.
        return std::string(junk::state_name(out.state)) + " " + std::string(out.rule) + " " +
               std::to_string(out.bytes) + (junk::is_problem(out.state) ? " problem" : "") + "\n" +
               lines_of(out, junk::RowAction::empty);
    });
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, "in-use browser-running 0\n→ Chrome sedang berjalan, dilewati\n");
    EXPECT_TRUE(fs::exists(home / ".cache" / "google-chrome" / "Default" / "Cache" / "f"));
}

// Asks for the emptying action outright and still expects a row that is only shown: zero bytes,
// and no " counted" suffix, which would appear if the row entered the total.
TEST(OtherPlaces, ThePreviousInstallationIsNeverEmptiedNorCounted) {
    const auto got = in_child_text([&]() -> std::string {
        junk::RowRun clean;
        clean.action = junk::RowAction::empty;
        const junk::RowOutcome out = junk::run_row(*junk::row_of("windows_old"), clean);
        return std::string(junk::state_name(out.state)) + " " + std::to_string(out.bytes) +
               (junk::counts_in_total(out) ? " counted" : "");
    });
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, "shown-only 0");
}

} // namespace
