// The window and the console judge a row's place by the one road of the engine: a place refused for
// one is refused for the other, in the same words.
#include <string>

#include <gtest/gtest.h>

#include "arguments.h"
#include "locations.h"
#include "place_text.h"
#include "report.h"
#include "row_outcome.h"
#include "rows.h"

namespace {

TEST(BothFaces, ARefusedPlaceIsRefusedByTheWindowAndTheConsole) {
#ifdef _WIN32
    const std::string system_folder = junk::system_folders().windows + "\\System32";
#else
    const std::string system_folder = "/usr";
#endif
    const junk::EnvLookup env = [&](const char* name) {
        return std::string(name) == "TEMP" ? system_folder : std::string();
    };
    ASSERT_TRUE(junk::fix_locations(env, junk::system_folders()));

    // The window: the row's place and the tooltip its row shows.
    const junk::Place place = junk::place_of("user_temp");
    EXPECT_EQ(place.state, junk::PlaceState::refused);
    EXPECT_TRUE(place_tooltip(junk::outcome_at_start(*junk::row_of("user_temp")))
                    .startsWith(QStringLiteral("Lokasi tidak aman, dilewati")));
    junk::RowRun empty;
    empty.action = junk::RowAction::empty;
    EXPECT_EQ(junk::run_row(junk::rows()[0], empty).bytes, 0) << "the window's clean of the row frees nothing";

    // The console: the same row refused, in the same words, and the run's exit code says so.
    const console::Parsed parsed = console::parse_arguments({"--clean", "--rows", "user-temp"});
    ASSERT_EQ(parsed.error, "");
    const console::Report report = console::run_rows(parsed.options);
    ASSERT_EQ(report.rows.size(), 1u);
    EXPECT_EQ(report.rows[0].state, junk::RowState::refused);
    EXPECT_EQ(report.rows[0].bytes, 0);
    EXPECT_EQ(console::exit_code_of(report), 1);
    EXPECT_NE(console::human_of(report).find("→ Lokasi tidak aman, dilewati"), std::string::npos);
    EXPECT_NE(console::json_of(report).find("\"state\": \"refused\""), std::string::npos);
}

} // namespace
