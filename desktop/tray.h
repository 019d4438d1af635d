#pragma once

#include <memory>

#include <QObject>
#include <QSystemTrayIcon>

class QMenu;

// The notification-area icon: name and tooltip "Dustrova", the picture of the icon file, and a menu of
// "Buka Dustrova" (the default, also what activating the icon does) and "Keluar". Qt serves it from the
// UI thread's own event loop, so it needs no thread of its own.
class TrayIcon final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TrayIcon)

public:
    // None when the desktop has no notification area or the icon file gives no picture.
    static std::unique_ptr<TrayIcon> create(const QString& icon_path);
    ~TrayIcon() override;

    QSystemTrayIcon* icon() { return &_icon; }
    QMenu* menu() const { return _menu.get(); }
    // Removes the icon from the notification area; it stays removed.
    void stop();

signals:
    void show_requested();
    void exit_requested();

private:
    explicit TrayIcon(const QIcon& picture);

    std::unique_ptr<QMenu> _menu;
    QSystemTrayIcon _icon;
};
