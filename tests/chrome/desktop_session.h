#pragma once

#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>

// A private X display (Xvfb on a free display number) with trayer as its notification area, for tests
// that need a real tray. Everything it starts it also ends.
class DesktopSession {
public:
    DesktopSession() = default;
    ~DesktopSession();
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    // Empty on success, else why the session could not start.
    QString start();
    QString display() const { return _display; }

    bool start_tray_host();
    void stop_tray_host();

    // Output of a command run on the display; empty when it fails.
    QString run(const QString& program, const QStringList& args) const;
    // Icons docked in the tray host, by their on-screen rectangles.
    QList<QRect> docked_icons() const;
    void click(QPoint at, int button = 1) const;

private:
    QProcess _xvfb;
    QProcess _trayer;
    QString _display;
};
