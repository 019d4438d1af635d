// The window's chrome: frameless title bar, dragging, centring, the Windows fixes, the tray and the
// settings card.
#include "dustrova.h"

#include <algorithm>
#include <utility>

#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "chrome/caption_button.h"
#include "chrome/drag.h"
#include "chrome/other_places_overlay.h"
#include "chrome/resources.h"
#include "chrome/settings_overlay.h"
#include "chrome/startup.h"
#include "chrome/window_fixes.h"
#include "focus_ring.h"
#include "log_view.h"
#include "palette.h"
#include "platform.h"
#include "tray.h"

void Dustrova::_build_title_bar() {
    _title = chrome::build_title_bar(this, img_broom);
    _root->addWidget(_title.bar);
    _root->addWidget(_title.line);
    settings_btn = _win_btn(_title.right_group, chrome::CaptionGlyph::gear, [this] { toggle_settings(); });
    min_btn = _win_btn(_title.right_group, chrome::CaptionGlyph::dash, [this] { minimize(); });
    close_btn = _win_btn(
        _title.right_group, chrome::CaptionGlyph::cross, [this] { close(); }, true);
    for (QWidget* button : {settings_btn, min_btn, close_btn})
        _focus_ring->track(button, -1, 6);
    for (QWidget* handle : _title.drag_handles())
        _bind_drag(handle);
}

chrome::CaptionButton* Dustrova::_win_btn(QWidget* parent, chrome::CaptionGlyph glyph, std::function<void()> command,
                                          bool danger) {
    auto* button = chrome::make_caption_button(parent, glyph, danger);
    parent->layout()->addWidget(button);
    connect(button, &QAbstractButton::clicked, this, [command = std::move(command)] { command(); });
    return button;
}

void Dustrova::_bind_drag(QWidget* widget) {
    if (_drag == nullptr)
        _drag = new chrome::DragFilter([this](QMouseEvent* e) { _start_move(e); },
                                       [this](QMouseEvent* e) { _do_move(e); }, this);
    widget->installEventFilter(_drag);
}

void Dustrova::_start_move(QMouseEvent* event) {
    const QPoint pointer = event->globalPosition().toPoint();
    _off_x = pointer.x() - x();
    _off_y = pointer.y() - y();
    // Where the window system moves windows itself (a window manager under X11, Windows), let it.
    _system_move = windowHandle() != nullptr && windowHandle()->startSystemMove();
}

void Dustrova::_do_move(QMouseEvent* event) {
    if (_system_move)
        return;
    const QPoint pointer = event->globalPosition().toPoint();
    move(pointer.x() - _off_x, pointer.y() - _off_y);
}

QString Dustrova::resource_path(const QString& rel) {
    return chrome::resource_path(rel);
}

chrome::WorkArea Dustrova::_work_area() const {
    return chrome::work_area(this);
}

void Dustrova::_center() {
    _place_in(_work_area());
}

void Dustrova::_place_in(const chrome::WorkArea& area) {
    const QRect place = _fit_to(area);
    setGeometry(place);
    if (log != nullptr)
        log->scroll_to_end();
}

QRect Dustrova::_fit_to(const chrome::WorkArea& area) {
    // At full height the log takes the room the rest of the panel leaves, down to the content's bottom
    // margin. On a lower area the log alone gives up height, down to a few lines; everything above it
    // keeps its size and place.
    if (_log_full < 0) {
        // Measured once, on the layout as built: later its sizes are cached until the event loop runs.
        const int spare = layout() != nullptr ? std::max(HEIGHT - layout()->minimumSize().height(), 0) : 0;
        _log_full = LOG_HEIGHT + spare;
    }
    const int log_give = log != nullptr ? std::max(_log_full - log->height_for_lines(LOG_MIN_LINES), 0) : 0;
    const QRect place = chrome::fitted_geometry(area, WIDTH, HEIGHT, log_give);
    if (log != nullptr)
        log->setFixedHeight(_log_full - std::max(HEIGHT - place.height(), 0));
    setFixedSize(place.size());
    if (layout() != nullptr)
        layout()->activate();
    // An open card keeps covering the whole window.
    for (QWidget* overlay : {static_cast<QWidget*>(settings_overlay), static_cast<QWidget*>(other_overlay)})
        if (overlay != nullptr && overlay->isVisible())
            overlay->setGeometry(0, 0, place.width(), place.height());
    return place;
}

void Dustrova::_set_appwindow() {
    // A window that starts in the tray gets its fixes when it is first shown: hiding and showing it now
    // would bring it up.
    if (!isVisible()) {
        _fixes_on_show = true;
        return;
    }
    const platform::NativeWindow frame = chrome::outer_frame_of(this);
    if (frame == 0 || !platform::set_appwindow(frame)) {
        _hwnd = 0;
        _fixes_done = true;
        return;
    }
    _hwnd = frame;
    // The new style takes effect when the window is shown again. Hiding it gives up the keyboard focus,
    // which the window's activation would then hand to the first control: it goes back where it was, as
    // an activation gives it, so no ring shows before a key.
    const QPointer<QWidget> had_focus = focusWidget();
    hide();
    QTimer::singleShot(10, this, [this, had_focus] {
        show();
        if (had_focus != nullptr)
            had_focus->setFocus(Qt::ActiveWindowFocusReason);
    });
    QTimer::singleShot(20, this, &Dustrova::_center);
    QTimer::singleShot(60, this, &Dustrova::_set_icon);
    QTimer::singleShot(80, this, [this] {
        _round_corners();
        _fixes_done = true;
    });
}

void Dustrova::_set_icon() {
    chrome::apply_window_icon(this, _hwnd);
}

void Dustrova::_round_corners() {
    if (platform::is_windows())
        platform::round_corners(_hwnd != 0 ? _hwnd : chrome::outer_frame_of(this));
}

void Dustrova::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (_fixes_on_show) {
        _fixes_on_show = false;
        QTimer::singleShot(12, this, &Dustrova::_set_appwindow);
    }
    if (!_screen_hooked && windowHandle() != nullptr) {
        _screen_hooked = true;
        connect(windowHandle(), &QWindow::screenChanged, this, &Dustrova::_screen_changed);
    }
}

bool Dustrova::nativeEvent(const QByteArray& event_type, void* message, qintptr* result) {
    // The region is in the frame's device pixels: whatever changes them (a new size, a monitor of
    // another scale, a new scale on this one) needs the region made again. Queued, so the frame has
    // its new size by then.
    if (platform::is_windows() && platform::is_resize_message(message))
        QTimer::singleShot(0, this, &Dustrova::_round_corners);
    return QWidget::nativeEvent(event_type, message, result);
}

void Dustrova::_screen_changed() {
    // Keep the place the user gave the window; only its height follows the new screen's area, as at start.
    _redraw_pictures();
    _fit_to(_work_area());
    if (log != nullptr)
        log->scroll_to_end();
    if (platform::is_windows())
        QTimer::singleShot(0, this, &Dustrova::_round_corners);
}

void Dustrova::minimize() {
    if (_setup_tray()) {
        hide();
        return;
    }
    if (platform::is_windows() && platform::minimize_window(_hwnd != 0 ? _hwnd : chrome::outer_frame_of(this)))
        return;
    // A toolkit that refuses to iconify a frameless window leaves it as it is.
    showMinimized();
}

bool Dustrova::_setup_tray() {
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

void Dustrova::_tray_show() {
    QMetaObject::invokeMethod(this, &Dustrova::bring_forward, Qt::QueuedConnection);
}

void Dustrova::bring_forward() {
    if (_hand_over) {
        const auto hand_over = std::exchange(_hand_over, nullptr);
        if (hand_over()) {
            close();
            return;
        }
    }
    showNormal();
    raise();
    activateWindow();
    if (platform::is_windows())
        QTimer::singleShot(20, this, &Dustrova::_round_corners);
}

void Dustrova::start_in_tray() {
    // The native window exists all the same, hidden: what finds the program by its window (the installer
    // asking a running copy to close) finds this one too.
    winId();
    if (!_setup_tray())
        showMinimized();
}

void Dustrova::_tray_exit() {
    if (_tray_icon)
        _tray_icon->stop();
    QMetaObject::invokeMethod(
        this, [this] { close(); }, Qt::QueuedConnection);
}

void Dustrova::toggle_settings() {
    if (settings_overlay == nullptr)
        _build_settings();
    // Keyboard focus goes into the card with it, and back to the gear when it closes.
    QWidget* ringed = _focus_ring->target();
    if (_settings_open) {
        if (ringed != nullptr && settings_overlay->isAncestorOf(ringed))
            settings_btn->setFocus(Qt::TabFocusReason);
        settings_overlay->hide();
        _settings_open = false;
        return;
    }
    settings_overlay->setGeometry(0, 0, width(), height());
    settings_overlay->raise();
    settings_overlay->show();
    _settings_open = true;
    if (ringed == settings_btn)
        settings_overlay->startup_box()->setFocus(Qt::TabFocusReason);
}

void Dustrova::toggle_other_places() {
    if (other_overlay == nullptr)
        return;
    // As the settings card: focus goes into the card with it, and back to its row when it closes.
    QWidget* ringed = _focus_ring->target();
    if (_other_open) {
        if (ringed != nullptr && other_overlay->isAncestorOf(ringed))
            other_btn->setFocus(Qt::TabFocusReason);
        other_overlay->hide();
        _other_open = false;
        return;
    }
    other_overlay->setGeometry(0, 0, width(), height());
    other_overlay->raise();
    other_overlay->show();
    _other_open = true;
    if (ringed == other_btn) {
        const QList<QWidget*> chain = other_overlay->focus_chain();
        // The first row's box rather than the close button: the card is opened to choose.
        chain.value(chain.size() > 2 ? 1 : 0)->setFocus(Qt::TabFocusReason);
    }
}

void Dustrova::open_windows_cleanup() {
    // Only Windows removes a previous installation (it keeps the means to go back to it): Dustrova opens
    // its page and nothing more. Where there is none, the log says so.
    if (!platform::open_previous_installation_cleanup())
        _log_line(QStringLiteral("→ Pengaturan Windows tidak dapat dibuka"), ui::ORANGE);
}

void Dustrova::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && _settings_open) {
        toggle_settings();
        return;
    }
    if (event->key() == Qt::Key_Escape && _other_open) {
        toggle_other_places();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool Dustrova::focusNextPrevChild(bool next) {
    // While a card is open Tab goes round its own controls: the window below it is covered.
    QList<QWidget*> chain;
    if (_settings_open && settings_overlay != nullptr)
        chain = settings_overlay->focus_chain();
    else if (_other_open && other_overlay != nullptr)
        chain = other_overlay->focus_chain();
    else
        return QWidget::focusNextPrevChild(next);
    const qsizetype count = chain.size();
    const qsizetype at = chain.indexOf(focusWidget());
    const qsizetype to = at < 0 ? (next ? 0 : count - 1) : (at + (next ? 1 : count - 1)) % count;
    chain[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void Dustrova::_build_settings() {
    _startup_var = _startup_enabled();
    settings_overlay = new chrome::SettingsOverlay(_startup_var, this);
    connect(settings_overlay, &chrome::SettingsOverlay::close_requested, this, &Dustrova::toggle_settings);
    _focus_ring->track(settings_overlay->close_button(), -1, 6);
    _focus_ring->track(settings_overlay->startup_box(), 3, 6);
    _focus_ring->track(settings_overlay->done_button(), 3, 8);
    connect(settings_overlay, &chrome::SettingsOverlay::startup_toggled, this, [this](bool on) {
        _startup_var = on;
        _toggle_startup();
    });
    _settings_open = false;
}

bool Dustrova::_startup_enabled() {
    return chrome::startup_enabled();
}

void Dustrova::_set_startup(bool enable) {
    chrome::set_startup(enable);
}

void Dustrova::_toggle_startup() {
    _set_startup(_startup_var);
}
