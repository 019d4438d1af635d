// The window's chrome: frameless title bar, dragging, centring, the Windows fixes, the tray and the
// settings card.
#include "dustrova.h"

#include <utility>

#include <QLayout>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "chrome/caption_button.h"
#include "chrome/drag.h"
#include "chrome/resources.h"
#include "chrome/settings_overlay.h"
#include "chrome/startup.h"
#include "chrome/window_fixes.h"
#include "tray.h"

void Dustrova::_build_title_bar()
{
    _title = chrome::build_title_bar(this, img_broom);
    _root->addWidget(_title.bar);
    _root->addWidget(_title.line);
    settings_btn = _win_btn(_title.right_group, chrome::CaptionGlyph::gear, [this] { toggle_settings(); });
    min_btn = _win_btn(_title.right_group, chrome::CaptionGlyph::dash, [this] { minimize(); });
    close_btn = _win_btn(_title.right_group, chrome::CaptionGlyph::cross, [this] { close(); }, true);
    for (QWidget* handle : _title.drag_handles())
        _bind_drag(handle);
}

chrome::CaptionButton* Dustrova::_win_btn(QWidget* parent, chrome::CaptionGlyph glyph, std::function<void()> command,
                                          bool danger)
{
    auto* button = chrome::make_caption_button(parent, glyph, danger);
    parent->layout()->addWidget(button);
    connect(button, &QAbstractButton::clicked, this, [command = std::move(command)] { command(); });
    return button;
}

void Dustrova::_bind_drag(QWidget* widget)
{
    if (_drag == nullptr)
        _drag = new chrome::DragFilter([this](QMouseEvent* e) { _start_move(e); },
                                       [this](QMouseEvent* e) { _do_move(e); }, this);
    widget->installEventFilter(_drag);
}

void Dustrova::_start_move(QMouseEvent* event)
{
    const QPoint pointer = event->globalPosition().toPoint();
    _off_x = pointer.x() - x();
    _off_y = pointer.y() - y();
    // Where the window system moves windows itself (a window manager under X11, Windows), let it.
    _system_move = windowHandle() != nullptr && windowHandle()->startSystemMove();
}

void Dustrova::_do_move(QMouseEvent* event)
{
    if (_system_move)
        return;
    const QPoint pointer = event->globalPosition().toPoint();
    move(pointer.x() - _off_x, pointer.y() - _off_y);
}

QString Dustrova::resource_path(const QString& rel) { return chrome::resource_path(rel); }

chrome::WorkArea Dustrova::_work_area() const { return chrome::work_area(this); }

void Dustrova::_center()
{
    if (layout() != nullptr)
        layout()->activate();
    const QPoint origin = chrome::centred_origin(_work_area(), WIDTH, HEIGHT);
    setGeometry(origin.x(), origin.y(), WIDTH, HEIGHT);
}

void Dustrova::_set_appwindow()
{
    const platform::NativeWindow frame = chrome::outer_frame_of(this);
    if (frame == 0 || !platform::set_appwindow(frame)) {
        _hwnd = 0;
        return;
    }
    _hwnd = frame;
    // The new style takes effect when the window is shown again.
    hide();
    QTimer::singleShot(10, this, [this] { show(); });
    QTimer::singleShot(20, this, &Dustrova::_center);
    QTimer::singleShot(60, this, &Dustrova::_set_icon);
    QTimer::singleShot(80, this, &Dustrova::_round_corners);
}

void Dustrova::_set_icon() { chrome::apply_window_icon(this, _hwnd); }

void Dustrova::_round_corners()
{
    if (platform::is_windows())
        platform::round_corners(_hwnd != 0 ? _hwnd : chrome::outer_frame_of(this));
}

void Dustrova::minimize()
{
    if (_setup_tray()) {
        hide();
        return;
    }
    if (platform::is_windows() && platform::minimize_window(_hwnd != 0 ? _hwnd : chrome::outer_frame_of(this)))
        return;
    // A toolkit that refuses to iconify a frameless window leaves it as it is.
    showMinimized();
}

bool Dustrova::_setup_tray()
{
    if (_tray_icon)
        return true;
    auto tray = TrayIcon::create(resource_path(QString::fromLatin1(chrome::ICON_FILE)));
    if (!tray)
        return false;
    connect(tray.get(), &TrayIcon::show_requested, this, &Dustrova::_tray_show);
    connect(tray.get(), &TrayIcon::exit_requested, this, &Dustrova::_tray_exit);
    _tray_icon = std::move(tray);
    return true;
}

void Dustrova::_tray_show()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            showNormal();
            raise();
            activateWindow();
            if (platform::is_windows())
                QTimer::singleShot(20, this, &Dustrova::_round_corners);
        },
        Qt::QueuedConnection);
}

void Dustrova::_tray_exit()
{
    if (_tray_icon)
        _tray_icon->stop();
    QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
}

void Dustrova::toggle_settings()
{
    if (settings_overlay == nullptr)
        _build_settings();
    if (_settings_open) {
        settings_overlay->hide();
        _settings_open = false;
        return;
    }
    settings_overlay->setGeometry(0, 0, width(), height());
    settings_overlay->raise();
    settings_overlay->show();
    _settings_open = true;
}

void Dustrova::_build_settings()
{
    _startup_var = _startup_enabled();
    settings_overlay = new chrome::SettingsOverlay(_startup_var, this);
    connect(settings_overlay, &chrome::SettingsOverlay::close_requested, this, &Dustrova::toggle_settings);
    connect(settings_overlay, &chrome::SettingsOverlay::startup_toggled, this, [this](bool on) {
        _startup_var = on;
        _toggle_startup();
    });
    _settings_open = false;
}

bool Dustrova::_startup_enabled() { return chrome::startup_enabled(); }

void Dustrova::_set_startup(bool enable) { chrome::set_startup(enable); }

void Dustrova::_toggle_startup() { _set_startup(_startup_var); }
