// How long the UI thread is kept busy by one animation tick or one batch of posted calls while
// a scan measures a large tree. Prints figures; asserts nothing about time.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <QPushButton>

#include "fixture.h"
#include "size_text.h"
#include "support.h"
#include "timing_application.h"

namespace fs = std::filesystem;

class Smoothness : public WindowTest {};

TEST_F(Smoothness, TickTimesDuringAScanOfALargeTree) {
    // 40 000 small files under TEMP, so the worker walks while the rows count up.
    for (int d = 0; d < 200; ++d) {
        // Joined as paths: MinGW's GCC 12 warns falsely (-Wrestrict) on "d" + std::to_string(d).
        const fs::path dir = fixture::user_temp() / (fs::path("d") += std::to_string(d)) / "x" / "y";
        fs::create_directories(dir);
        for (int f = 0; f < 200; ++f)
            std::ofstream(dir / (std::to_string(f) + ".tmp")) << "0123456789";
    }
    fixture::write_file(fixture::windows_temp() / "a", 30'000'000);
    fixture::write_file(fixture::prefetch() / "b", 300'000'000);

    open();
    probe().set_run_pause(std::chrono::milliseconds(180)); // the real pace
    auto* app = TimingApplication::instance();
    app->start_recording();
    window->scan_btn->click();
    ASSERT_TRUE(wait_until([this] { return !probe().busy(); }, 60000));
    // The total's count-up, to its end.
    const QString total = QString::fromStdString(junk::human_size(static_cast<double>(probe().checked_total())));
    ASSERT_TRUE(wait_until([&] { return window->total_value->text() == total; }, 30000));
    const auto figures = app->stop_recording();

    const struct {
        QEvent::Type type;
        const char* name;
    } kinds[] = {{QEvent::Timer, "animation tick (timer)"},
                 {QEvent::MetaCall, "posted calls (one batch)"},
                 {QEvent::UpdateRequest, "repaint"}};
    for (const auto& kind : kinds) {
        const auto it = figures.find(kind.type);
        if (it == figures.end())
            continue;
        const auto& f = it->second;
        std::printf("[ figures  ] %-26s n = %5lld   mean %.3f ms   max %.3f ms\n", kind.name, f.count,
                    f.total_ms / static_cast<double>(f.count), f.max_ms);
    }
    EXPECT_EQ(window->value_labels.at("user_temp")->text(), "390.6 KB");
}
