/*
 * Builds a frameless window of fixed size around the title bar, its buttons and the settings card,
 * and carries out what they ask for: moving, minimizing, closing and toggling the card. The
 * constructor lays out and centres everything. On Windows a chain of timers then starts at
 * _set_appwindow(), which stores the outer frame in _hwnd for the icon, corner and minimize steps.
 * Requests from the tray icon go through the event loop before they touch the window.
 */
#include "chrome_host.h"

#include <QGuiApplication>
#include <QLayout>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "chrome/resources.h"
#include "chrome/startup.h"
#include "chrome/window_fixes.h"
#include "palette.h"

ChromeHost::ChromeHost(std::function<void()> on_close) : _on_close(std::move(on_close))
{
    setWindowTitle(QStringLiteral("Dustrova"));
    setFixedSize(WIDTH, HEIGHT);
    setWindowFlags(chrome::frameless_flags());
    setStyleSheet(QStringLiteral("ChromeHost { background: %1; }").arg(QLatin1StringView(ui::BG)));
    setAttribute(Qt::WA_StyledBackground);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    title = chrome::build_title_bar(this, std::nullopt);
    root->addWidget(title.bar);
    root->addWidget(title.line);
    settings_btn = _win_btn(title.right_group, chrome::CaptionGlyph::gear, &ChromeHost::toggle_settings);
    min_btn = _win_btn(title.right_group, chrome::CaptionGlyph::dash, &ChromeHost::minimize);
    close_btn = _win_btn(title.right_group, chrome::CaptionGlyph::cross, &ChromeHost::close_window, true);
    for (QWidget* w : title.drag_handles()) {
        _bind_drag(w);
    }
    content = new QWidget(this);
    root->addWidget(content, 1);

    _center();
    if (platform::is_windows()) {
        // Fires from the event loop, so only after the constructor has returned and the caller has
        // had a chance to show the window.
        QTimer::singleShot(12, this, &ChromeHost::_set_appwindow);
    }
}

chrome::CaptionButton* ChromeHost::_win_btn(QWidget* parent, chrome::CaptionGlyph glyph,
                                            void (ChromeHost::*command)(), bool danger)
{
    auto* button = chrome::make_caption_button(parent, glyph, danger);
    parent->layout()->addWidget(button);
    connect(button, &QAbstractButton::clicked, this, command);
    return button;
}

void ChromeHost::_bind_drag(QWidget* widget)
{
    // One filter serves all the drag handles. It is a child of this window and goes away with it.
    if (_drag == nullptr) {
        _drag = new chrome::DragFilter([this](QMouseEvent* e) { _start_move(e); },
                                       [this](QMouseEvent* e) { _do_move(e); }, this);
    }
    widget->installEventFilter(_drag);
}

void ChromeHost::_start_move(QMouseEvent* event)
{
    const QPoint pointer = event->globalPosition().toPoint();
    _off_x = pointer.x() - x();
    _off_y = pointer.y() - y();
    // Where the window system agrees to do the move itself, _do_move() must keep out, or both
    // would place the window. windowHandle() is null until the native window exists.
    _system_move = windowHandle() != nullptr && windowHandle()->startSystemMove();
}

void ChromeHost::_do_move(QMouseEvent* event)
{
    if (_system_move) {
        return;
    }
    const QPoint pointer = event->globalPosition().toPoint();
    // Keeps the pointer at the same spot of the window: pressed at x 700 with the window at 400,
    // the offset is 300, so a pointer at 720 puts the window at 420.
    move(pointer.x() - _off_x, pointer.y() - _off_y);
}

chrome::WorkArea ChromeHost::_work_area() const { return chrome::work_area(this); }

void ChromeHost::_center()
{
    if (layout() != nullptr) {
        layout()->activate();
    }
    const QPoint origin = chrome::centred_origin(_work_area(), WIDTH, HEIGHT);
    setGeometry(origin.x(), origin.y(), WIDTH, HEIGHT);
}

void ChromeHost::_set_appwindow()
{
    const platform::NativeWindow frame = chrome::outer_frame_of(this);
    if (frame == 0 || !platform::set_appwindow(frame)) {
        // 0 tells the later steps to look the frame up themselves. The window is not hidden on
        // this path, as no timer would show it again.
        _hwnd = 0;
        return;
    }
    _hwnd = frame;
    hide();
    // The delays fix the order: shown at 10 ms, centred at 20, icon at 60, corners at 80. The last
    // three thus act on a window that has been shown again.
    QTimer::singleShot(10, this, [this] { show(); });
    QTimer::singleShot(20, this, &ChromeHost::_center);
    QTimer::singleShot(60, this, &ChromeHost::_set_icon);
    QTimer::singleShot(80, this, &ChromeHost::_round_corners);
}

void ChromeHost::_set_icon() { chrome::apply_window_icon(this, _hwnd); }

void ChromeHost::_round_corners()
{
    if (platform::is_windows()) {
        platform::round_corners(_hwnd != 0 ? _hwnd : chrome::outer_frame_of(this));
    }
}

bool ChromeHost::_setup_tray()
{
    if (_tray_icon) {
        return true;
    }
    auto tray = TrayIcon::create(chrome::resource_path(QString::fromLatin1(chrome::ICON_FILE)));
    if (!tray) {
        // _tray_icon stays empty on failure, so the next minimize() tries again.
        return false;
    }
    connect(tray.get(), &TrayIcon::show_requested, this, &ChromeHost::_tray_show);
    connect(tray.get(), &TrayIcon::exit_requested, this, &ChromeHost::_tray_exit);
    _tray_icon = std::move(tray);
    return true;
}

void ChromeHost::minimize()
{
    // Tried in order: the tray, the native call, then Qt. The window is hidden outright only when
    // a tray icon exists to bring it back.
    if (_setup_tray()) {
        hide();
        return;
    }
    if (platform::is_windows() && platform::minimize_window(_hwnd != 0 ? _hwnd : chrome::outer_frame_of(this))) {
        return;
    }
    showMinimized();
}

void ChromeHost::_tray_show()
{
    // Queued, so the window is changed from its own thread's event loop and not inside the tray
    // icon's signal.
    QMetaObject::invokeMethod(
        this,
        [this] {
            showNormal();
            raise();
            activateWindow();
            if (platform::is_windows()) {
                QTimer::singleShot(20, this, &ChromeHost::_round_corners);
            }
        },
        Qt::QueuedConnection);
}

void ChromeHost::_tray_exit()
{
    if (_tray_icon) {
        _tray_icon->stop();
    }
    // Queued because _on_close may destroy this window, and with it the tray icon whose signal is
    // still being handled.
    QMetaObject::invokeMethod(this, &ChromeHost::close_window, Qt::QueuedConnection);
}

void ChromeHost::close_window()
{
    // A given callback takes the place of closing: the widget stays open unless the callback
    // closes it.
    if (_on_close) {
        _on_close();
    } else {
        QWidget::close();
    }
}

void ChromeHost::toggle_settings()
{
    if (settings_overlay == nullptr) {
        _build_settings();
    }
    if (_settings_open) {
        settings_overlay->hide();
        _settings_open = false;
        return;
    }
    // Sized and raised at each opening, so the card covers the window as it is now and lies above
    // widgets added since.
    settings_overlay->setGeometry(0, 0, width(), height());
    settings_overlay->raise();
    settings_overlay->show();
    _settings_open = true;
}

void ChromeHost::_build_settings()
{
    // Read once, when the card is first built. A change made elsewhere afterwards does not show in
    // it.
    _startup_var = _startup_enabled();
    settings_overlay = new chrome::SettingsOverlay(_startup_var, this);
    connect(settings_overlay, &chrome::SettingsOverlay::close_requested, this, &ChromeHost::toggle_settings);
    connect(settings_overlay, &chrome::SettingsOverlay::startup_toggled, this, [this](bool on) {
        _startup_var = on;
        _toggle_startup();
    });
    _settings_open = false;
}

bool ChromeHost::_startup_enabled() { return chrome::startup_enabled(); }

void ChromeHost::_set_startup(bool enable) { chrome::set_startup(enable); }

void ChromeHost::_toggle_startup() { _set_startup(_startup_var); }
