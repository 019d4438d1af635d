/*
 * Runs a private X display and a tray host as child processes and inspects them with command-line
 * tools. start() brings up Xvfb, learns its display number and then starts trayer on it; run()
 * passes that number to each tool through DISPLAY, so start() must succeed before the queries and
 * clicks mean anything. The tray's contents are read from the text of xwininfo's window tree.
 */
#include "desktop_session.h"

#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

namespace {

// Asks politely first and kills only after three seconds without an exit. A process that never
// started or has already ended returns at once, so repeated calls do no harm.
void end(QProcess& process) {
    if (process.state() == QProcess::NotRunning) {
        return;
    }
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

} // namespace

DesktopSession::~DesktopSession() {
    // trayer is a client of the display, so it ends before the server it is connected to.
    end(_trayer);
    end(_xvfb);
}

QString DesktopSession::start() {
    for (const char* tool : {"Xvfb", "trayer", "xwininfo", "xdotool"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            return QStringLiteral("%1 is not installed").arg(QString::fromLatin1(tool));
        }
    }
    // -displayfd picks a free display number and reports it on our end of the pipe.
    _xvfb.start(QStringLiteral("Xvfb"),
                {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                 QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!_xvfb.waitForStarted(5000)) {
        return QStringLiteral("Xvfb did not start");
    }
    QDeadlineTimer deadline(10000);
    // canReadLine() waits for a complete line, so a half-written number is never parsed. The loop
    // also stops as soon as Xvfb exits, rather than using up the ten seconds.
    while (!_xvfb.canReadLine() && !deadline.hasExpired() && _xvfb.state() == QProcess::Running) {
        _xvfb.waitForReadyRead(200);
    }
    bool number_ok = false;
    // toInt() gives 0 on failure, which is also a valid display number, so the flag decides. A
    // line "99" becomes ":99".
    const int number = QString::fromLatin1(_xvfb.readLine()).trimmed().toInt(&number_ok);
    if (!number_ok) {
        end(_xvfb);
        return QStringLiteral("Xvfb did not report a display");
    }
    _display = QStringLiteral(":%1").arg(number);
    if (!start_tray_host()) {
        return QStringLiteral("trayer did not start on %1").arg(_display);
    }
    return {};
}

bool DesktopSession::start_tray_host() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), _display);
    _trayer.setProcessEnvironment(env);
    _trayer.start(QStringLiteral("trayer"),
                  {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"), QStringLiteral("right"),
                   QStringLiteral("--widthtype"), QStringLiteral("pixel"), QStringLiteral("--width"),
                   QStringLiteral("200"), QStringLiteral("--height"), QStringLiteral("32")});
    if (!_trayer.waitForStarted(5000)) {
        return false;
    }
    // A started process does not yet have a window, so the tree is polled until trayer's panel
    // shows up in it.
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired() && _trayer.state() == QProcess::Running) {
        if (run(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")})
                .contains(QStringLiteral("(\"panel\" \"trayer\")"))) {
            return true;
        }
        QThread::msleep(100);
    }
    return false;
}

void DesktopSession::stop_tray_host() {
    end(_trayer);
}

QString DesktopSession::run(const QString& program, const QStringList& args) const {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), _display);
    process.setProcessEnvironment(env);
    process.start(program, args);
    // Blocks for up to ten seconds. A command that succeeds without printing also gives an empty
    // string, so empty alone does not prove failure.
    if (!process.waitForFinished(10000) || process.exitCode() != 0) {
        return {};
    }
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

QList<QRect> DesktopSession::docked_icons() const {
    // In the tree, trayer's panel holds one socket per icon, and each socket holds the icon's window.
    const QStringList lines =
        run(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")}).split(u'\n');
    // Captures indent, width, height and the absolute position; the offset within the parent is
    // matched but not kept. A line ending in "32x32+0+0  +1048+0" gives QRect(1048, 0, 32, 32).
    static const QRegularExpression window(
        QStringLiteral(R"(^(\s*)0x\S+ .*\s(\d+)x(\d+)[+-]-?\d+[+-]-?\d+\s+\+(-?\d+)\+(-?\d+)\s*$)"));
    QList<QRect> icons;
    qsizetype panel_indent = -1;
    for (const QString& line : lines) {
        const auto m = window.match(line);
        if (!m.hasMatch()) {
            continue;
        }
        const qsizetype indent = m.capturedLength(1);
        if (line.contains(QStringLiteral("(\"panel\" \"trayer\")"))) {
            panel_indent = indent;
            continue;
        }
        if (panel_indent < 0) {
            continue;
        }
        // A line no deeper than the panel ends its subtree. xwininfo indents three columns per
        // level, so with the panel at 5 a socket is at 8 and its icon at 11, the +6 below.
        if (indent <= panel_indent) {
            panel_indent = -1;
        } else if (indent == panel_indent + 6) {
            icons.append(
                QRect(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(2).toInt(), m.captured(3).toInt()));
        }
    }
    return icons;
}

// The position is in root window coordinates, as in the rectangles from docked_icons(). Buttons
// use X numbering, where 1 is left and 3 is right.
void DesktopSession::click(QPoint at, int button) const {
    run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                                    QStringLiteral("click"), QString::number(button)});
}
