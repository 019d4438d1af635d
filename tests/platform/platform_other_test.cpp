// Off Windows every platform step is inert and gives its neutral answer.

#include <gtest/gtest.h>

#include "elevation.h"
#include "platform.h"

namespace {

// Shared by the run-value checks below. No fixture deletes it before or after, because the write
// is refused and leaves nothing to clean up.
constexpr const char* VALUE = "Dustrova.platform_tests";

TEST(NeutralPlatform, IsNotWindows) {
    EXPECT_FALSE(platform::is_windows());
}

TEST(NeutralPlatform, RecycleBinIsNeitherMeasuredNorEmptied) {
    // No value, rather than 0, keeps an unmeasured bin distinct from an empty one.
    EXPECT_EQ(platform::query_recycle_bin_size(), std::nullopt);
    EXPECT_FALSE(platform::empty_recycle_bins());
}

TEST(NeutralPlatform, ProcessIdentityAndRights) {
    EXPECT_FALSE(platform::set_app_user_model_id("Dustrova.SmartCleaner"));
    // True although nothing was elevated, so a caller that asks for elevation only when this is
    // false never reaches run_elevated, which can only fail here.
    EXPECT_TRUE(platform::is_admin());
    EXPECT_EQ(platform::run_elevated(R"("a" "b c")"), platform::Elevation::failed);
    EXPECT_EQ(platform::executable_path(), "");
    EXPECT_TRUE(platform::command_line_arguments().empty());
}

TEST(NeutralPlatform, RunValueIsNeverThereAndNeverWritten) {
    EXPECT_FALSE(platform::run_value_exists(VALUE));
    EXPECT_FALSE(platform::write_run_value(VALUE, R"("/opt/dustrova/Dustrova")"));
    // Asked again after the refused write, to show that it left no trace.
    EXPECT_FALSE(platform::run_value_exists(VALUE));
    EXPECT_EQ(platform::read_run_value(VALUE), std::nullopt);
    // On Windows deleting an absent value succeeds; here it reports false, so false does not mean
    // that a value remains.
    EXPECT_FALSE(platform::delete_run_value(VALUE));
}

TEST(NeutralPlatform, WindowStepsDoNothing) {
    EXPECT_EQ(platform::work_area(), std::nullopt);
    EXPECT_FALSE(platform::keyboard_cues_always());
    // Any handle value, even one that looks real, is left alone.
    for (const platform::NativeWindow window : {platform::NativeWindow{0}, platform::NativeWindow{0x10042}}) {
        // Even 0x10042 gives 0: the handle is not echoed back, as it is for a top-level window on
        // Windows.
        EXPECT_EQ(platform::outer_frame(window), 0u);
        EXPECT_FALSE(platform::set_appwindow(window));
        EXPECT_FALSE(platform::set_window_icon(window, "Dustrova.ico"));
        EXPECT_FALSE(platform::round_corners(window));
        EXPECT_FALSE(platform::minimize_window(window));
        EXPECT_EQ(platform::window_rect(window), std::nullopt);
        EXPECT_EQ(platform::window_region_box(window), std::nullopt);
    }
    const int message[8] = {0x0005, 0, 0, 0, 0, 0, 0, 0}; // what WM_SIZE would look like elsewhere
    EXPECT_FALSE(platform::is_resize_message(message));
    EXPECT_FALSE(platform::is_resize_message(nullptr));
}

TEST(NeutralElevation, AdminAndNoElevatedCopy) {
    EXPECT_FALSE(desktop::set_process_identity());
    EXPECT_TRUE(desktop::is_admin());
    char program[] = "Dustrova";
    char spaced[] = "b c";
    char* argv[] = {program, spaced, nullptr};
    EXPECT_FALSE(desktop::elevate(2, argv));
    // With a count of 0 and a null argv there is not even a program name to read, and the call
    // must still return false.
    EXPECT_FALSE(desktop::elevate(0, nullptr));
}

TEST(NeutralPlatform, EveryStartIsItsOwnCopy) {
    int shown = 0;
    EXPECT_FALSE(platform::signal_session_instance("Dustrova.platform_tests"));
    EXPECT_EQ(platform::claim_session_instance("Dustrova.platform_tests", [&] { ++shown; }),
              platform::SessionClaim::first);
    // A second claim is also first, since no start ever finds the name held.
    EXPECT_EQ(platform::claim_session_instance("Dustrova.platform_tests", [&] { ++shown; }),
              platform::SessionClaim::first);
    // Claiming twice still leaves nobody to signal, so neither callback can run and shown stays 0.
    EXPECT_FALSE(platform::signal_session_instance("Dustrova.platform_tests"));
    platform::release_session_instance();
    EXPECT_EQ(shown, 0);
    EXPECT_FALSE(desktop::elevate_with({"Dustrova", "--tray"}));
}

TEST(NeutralPlatform, NoPendingRenamesAndNoShell) {
    EXPECT_TRUE(platform::pending_rename_paths().empty());
    EXPECT_FALSE(platform::open_previous_installation_cleanup());
}

} // namespace
