#pragma once

// Reaches the window's private state for tests and the close probe; the program never uses it.

#include <chrono>
#include <memory>
#include <string_view>

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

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
    void animate_number(QLabel* label, double start, double end, const char* colour, int dur, int steps = 16)
    {
        w._animate_number(label, start, end, colour, dur, steps);
    }
    void animate_progress(double target) { w._animate_progress(target); }
    void set_progress(double value) { w._set_progress(value); }
    void log_line(const QString& text, const char* colour) { w._log_line(text, colour); }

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
    platform::NativeWindow hwnd() const { return w._hwnd; }
    void set_appwindow() { w._set_appwindow(); }
    void set_icon() { w._set_icon(); }
    void round_corners() { w._round_corners(); }
    TrayIcon* tray_icon() const { return w._tray_icon.get(); }
    bool settings_open() const { return w._settings_open; }
    bool startup_var() const { return w._startup_var; }
};
