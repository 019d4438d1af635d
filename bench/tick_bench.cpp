// How long the UI thread is kept busy by one animation tick, one batch of posted calls and one repaint
// while a scan at the real pace measures a large tree: 40,000 small files under TEMP, so the worker walks
// while the rows count up. Prints figures and judges none; fails only when the scan did not measure the tree.
//
//   tick_bench     the real window, offscreen unless QT_QPA_PLATFORM says otherwise, over folders of its own
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include <QDeadlineTimer>
#include <QPushButton>
#include <QTest>
#include <QtGlobal>

#include "dustrova.h"
#include "fixture.h"
#include "offscreen_screen.h"
#include "probe.h"
#include "size_text.h"
#include "startup.h"
#include "timing_application.h"

namespace fs = std::filesystem;

namespace {

constexpr int FOLDERS = 200;
constexpr int FILES_PER_FOLDER = 200;

bool wait_until(const std::function<bool()>& done, int timeout_ms) {
    const QDeadlineTimer until(timeout_ms);
    while (!done()) {
        if (until.hasExpired())
            return false;
        QTest::qWait(5);
    }
    return true;
}

void make_tree() {
    for (int d = 0; d < FOLDERS; ++d) {
        // Joined as paths: MinGW's GCC 12 warns falsely (-Wrestrict) on "d" + std::to_string(d).
        const fs::path dir = fixture::user_temp() / (fs::path("d") += std::to_string(d)) / "x" / "y";
        fs::create_directories(dir);
        for (int f = 0; f < FILES_PER_FOLDER; ++f)
            std::ofstream(dir / (std::to_string(f) + ".tmp")) << "0123456789";
    }
    fixture::write_file(fixture::windows_temp() / "a", 30'000'000);
    fixture::write_file(fixture::prefetch() / "B.EXE-1.pf", 300'000'000);
    fixture::age(fixture::prefetch() / "B.EXE-1.pf", 30);
}

int run() {
    make_tree();
    auto* window = new Dustrova;
    DustrovaProbe probe{*window};
    probe.set_run_pause(std::chrono::milliseconds(180)); // the real pace
    window->show();
    if (!QTest::qWaitForWindowExposed(window) || !wait_until([&] { return probe.fixes_done(); }, 30000)) {
        std::fprintf(stderr, "tick_bench: the window was never shown\n");
        return 1;
    }

    auto* app = TimingApplication::instance();
    const auto started = std::chrono::steady_clock::now();
    app->start_recording();
    window->scan_btn->click();
    const bool ended = wait_until([&] { return !probe.busy(); }, 120000);
    // The total's count-up, to its end.
    const QString total = QString::fromStdString(junk::human_size(static_cast<double>(probe.checked_total())));
    const bool counted = ended && wait_until([&] { return window->total_value->text() == total; }, 30000);
    const auto figures = app->stop_recording();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const QString row = window->value_labels.at("user_temp")->text();
    const std::weak_ptr<UiRoad> road = probe.road();
    delete window;
    wait_until([&] { return road.expired(); }, 30000);

    if (!counted || row != QStringLiteral("390.6 KB")) {
        std::fprintf(stderr, "tick_bench: the scan %s; User Temp shows %s, not 390.6 KB\n",
                     ended ? "ended" : "did not end in 120 s", qPrintable(row));
        return 1;
    }
    std::printf("tick_bench: a scan of %d files under TEMP (and 330 MB in two files) at 180 ms a row, %.1f s\n",
                FOLDERS * FILES_PER_FOLDER, seconds);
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
        std::printf("  %-26s n = %5lld   mean %.3f ms   max %.3f ms\n", kind.name, f.count,
                    f.total_ms / static_cast<double>(f.count), f.max_ms);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    use_full_hd_offscreen_screen();
    fixture::set_up_environment();
    int status = 1;
    {
        TimingApplication app(argc, argv);
        app.setQuitOnLastWindowClosed(false);
        prepare_application();
        status = run();
    }
    fixture::tear_down();
    return status;
}
