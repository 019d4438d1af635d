#pragma once

// Reaches the window's private state for tests and the close probe; the program never uses it.

#include <chrono>
#include <memory>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

#include "clean_progress.h"
#include "dustrova.h"
#include "tray.h"

struct DustrovaProbe {
    Dustrova& w;

    bool busy() const { return w._busy; }
    const auto& sizes() const { return w._sizes; }
    QCheckBox* check(std::string_view key) const { return w._check_vars.at(std::string(key)); }
    void set_run_pause(std::chrono::milliseconds pause) { w._run_pause = pause; }
    std::weak_ptr<UiRoad> road() const { return w._ui; }
    bool closing() const { return w._ui->closing(); }

    void update_value(std::string_view key, std::int64_t size, bool animate) { w._update_value(key, size, animate); }
    void update_total(std::int64_t total, bool animate) { w._update_total(total, animate); }
    std::int64_t checked_total() const { return w._checked_total(); }
    void animate_number(QLabel* label, double start, double end, const char* colour, int dur, int steps = 16) {
        w._animate_number(label, start, end, colour, dur, steps);
    }
    void animate_progress(double target) { w._animate_progress(target); }
    void set_progress(double value) { w._set_progress(value); }
    void log_line(const QString& text, const char* colour) { w._log_line(text, colour); }
    void set_status(const QString& text, const char* colour = nullptr) { w._set_status(text, colour); }
    // How many writes were asked of a label or the bar so far.
    std::uint64_t writes_of(const QObject* target) const {
        const auto it = w._writes.find(target);
        return it == w._writes.end() ? 0 : it->second;
    }
    // A clean of the given categories, each with the size its row was last scanned at, as BERSIHKAN starts one
    // (after a scan unless told otherwise); the stretches of the bar its rows were given.
    // Each row runs through `run`, a stand-in for the one road.
    using RowRunner = junk::RowOutcome (*)(const junk::Row&, const junk::RowRun&);
    struct FakeRow {
        const junk::Row* row = nullptr;
        RowRunner run = nullptr;
    };
    std::vector<BarSpan> clean_with(const std::vector<std::pair<FakeRow, std::int64_t>>& rows, bool after_scan = true) {
        std::vector<Dustrova::CleanItem> items;
        for (const auto& [fake, scanned] : rows)
            items.push_back({fake.row, scanned, {}, false, fake.run});
        Dustrova::_plan_clean(items, after_scan);
        std::vector<BarSpan> spans;
        for (const auto& item : items)
            spans.push_back(item.span);
        w._busy = true;
        w._set_progress(0.0);
        std::thread(&Dustrova::_clean_worker, w._ui, std::move(items), w._run_pause).detach();
        return spans;
    }
    double progress_target() const { return w._progress_target; }
    // A clean's reports for one row, posting to this window as a clean's row does.
    std::unique_ptr<CleanProgress> clean_progress(CleanProgress::Row row, CleanProgress::Clock clock) {
        return std::make_unique<CleanProgress>(w._ui, &Dustrova::_advance_progress, &Dustrova::_set_status,
                                               std::move(row), clock);
    }

    const auto& row_imgs() const { return w._row_imgs; }
    const auto& total_img() const { return w._total_img; }
    QWidget* content() const { return w._root->itemAt(w._root->count() - 1)->widget(); } // below the title bar
    QLayout* root() const { return w._root; }

    // Chrome: title bar, dragging, placement, Windows fixes, tray and settings.
    const chrome::TitleBar& title() const { return w._title; }
    int& off_x() { return w._off_x; }
    int& off_y() { return w._off_y; }
    bool system_move() const { return w._system_move; }
    chrome::WorkArea work_area() const { return w._work_area(); }
    void center() { w._center(); }
    void place_in(const chrome::WorkArea& area) { w._place_in(area); }
    platform::NativeWindow hwnd() const { return w._hwnd; }
    // On Windows the start-up chain hides, shows, re-centres and rounds the window; a test that looks at
    // the window waits for its end.
    bool fixes_done() const { return w._fixes_done; }
    void screen_changed() { w._screen_changed(); }
    qreal pictures_dpr() const { return w._pictures_dpr; }
    void set_appwindow() { w._set_appwindow(); }
    void set_icon() { w._set_icon(); }
    void round_corners() { w._round_corners(); }
    TrayIcon* tray_icon() const { return w._tray_icon.get(); }
    bool settings_open() const { return w._settings_open; }
    bool startup_var() const { return w._startup_var; }
};
