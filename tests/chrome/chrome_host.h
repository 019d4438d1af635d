/*
 * Declares the window with nearly all of its steps and state public, so a test can call any step
 * by itself and read the result; only the drag filter and the close callback are private.
 */
#pragma once

#include <functional>
#include <memory>

#include <QWidget>

#include "chrome/caption_button.h"
#include "chrome/drag.h"
#include "chrome/geometry.h"
#include "chrome/settings_overlay.h"
#include "chrome/title_bar.h"
#include "platform.h"
#include "tray.h"

// A window wearing the chrome the way the application window does, with the same member names, so the
// chrome can be driven before and apart from the real window.
class ChromeHost final : public QWidget {
    Q_OBJECT

public:
    static constexpr int WIDTH = 560;
    static constexpr int HEIGHT = 778;

    // With an empty on_close, close_window() closes the widget itself.
    explicit ChromeHost(std::function<void()> on_close = {});

    void toggle_settings();
    void minimize();
    void close_window();

    void _build_settings();
    bool _startup_enabled();
    void _set_startup(bool enable);
    void _toggle_startup();
    bool _setup_tray();
    void _tray_show();
    void _tray_exit();
    chrome::WorkArea _work_area() const;
    void _center();
    void _set_appwindow();
    void _set_icon();
    void _round_corners();
    chrome::CaptionButton* _win_btn(QWidget* parent, chrome::CaptionGlyph glyph, void (ChromeHost::*command)(),
                                    bool danger = false);
    void _bind_drag(QWidget* widget);
    void _start_move(QMouseEvent* event);
    void _do_move(QMouseEvent* event);

    // 0 until _set_appwindow() succeeds; minimizing and rounding then look up the outer frame
    // instead.
    platform::NativeWindow _hwnd = 0;
    std::unique_ptr<TrayIcon> _tray_icon;
    // Pointer position relative to the window's top left corner, taken when a drag starts.
    int _off_x = 0;
    int _off_y = 0;
    // True when the window system has taken over the current drag.
    bool _system_move = false;
    // Null until the settings are first toggled, then kept for reuse as a child of this window.
    chrome::SettingsOverlay* settings_overlay = nullptr;
    bool _settings_open = false;
    bool _startup_var = false;
    chrome::TitleBar title;
    chrome::CaptionButton* settings_btn = nullptr;
    chrome::CaptionButton* min_btn = nullptr;
    chrome::CaptionButton* close_btn = nullptr;
    QWidget* content = nullptr;

private:
    chrome::DragFilter* _drag = nullptr;
    std::function<void()> _on_close;
};
