/*
 * Builds the notification-area icon with its menu, shows it once construction is done, and turns
 * menu choices and clicks into signals for others to act on.
 */
#include "tray.h"

#include <QFileInfo>
#include <QIcon>
#include <QMenu>

std::unique_ptr<TrayIcon> TrayIcon::create(const QString& icon_path) {
    if (!QSystemTrayIcon::isSystemTrayAvailable() || !QFileInfo(icon_path).isFile()) {
        return nullptr;
    }
    const QIcon picture(icon_path);
    // A QIcon made from an unreadable picture can still be non-null, so its sizes are checked too.
    if (picture.isNull() || picture.availableSizes().isEmpty()) {
        return nullptr;
    }
    std::unique_ptr<TrayIcon> tray(new TrayIcon(picture));
    tray->_icon.show();
    return tray;
}

TrayIcon::TrayIcon(const QIcon& picture) : _menu(std::make_unique<QMenu>()), _icon(picture) {
    _icon.setObjectName(QStringLiteral("Dustrova"));
    _icon.setToolTip(QStringLiteral("Dustrova"));
    QAction* open = _menu->addAction(QStringLiteral("Buka Dustrova"));
    QAction* quit = _menu->addAction(QStringLiteral("Keluar"));
    _menu->setDefaultAction(open);
    // The icon does not own the menu; _menu is declared before _icon, so it is destroyed after it.
    _icon.setContextMenu(_menu.get());
    connect(open, &QAction::triggered, this, &TrayIcon::show_requested);
    connect(quit, &QAction::triggered, this, &TrayIcon::exit_requested);
    connect(&_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Other reasons, such as opening the context menu, must not request the window.
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) {
            emit show_requested();
        }
    });
}

TrayIcon::~TrayIcon() {
    _icon.hide();
}

void TrayIcon::stop() {
    _icon.hide();
}
