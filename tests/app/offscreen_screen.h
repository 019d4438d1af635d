#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// Makes the offscreen platform start with the screens of `json` (its configuration file's format).
// Call before the application exists.
inline void use_offscreen_screens(const char* json) {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && platform != "offscreen")
        return;
    static QTemporaryDir dir; // read when the application starts; removed at exit
    if (!dir.isValid())
        return;
    QFile config(dir.filePath(QStringLiteral("screen.json")));
    if (!config.open(QIODevice::WriteOnly))
        return;
    config.write(json);
    config.close();
    // The platform's arguments are separated by colons, so a path with a drive letter goes relative.
    QString path = config.fileName();
    if (path.contains(u':'))
        path = QDir::current().relativeFilePath(path);
    if (path.contains(u':'))
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(path));
}

// The offscreen platform's own screen, 800 × 600, is lower than the window, which would then shorten
// itself to fit. Window tests run on a 1920 × 1080 screen instead, where the window has its full size;
// tests of smaller work areas place the window in them explicitly. Call before the application exists.
inline void use_full_hd_offscreen_screen() {
    use_offscreen_screens(R"({"screens": [{"name": "full-hd", "x": 0, "y": 0, "width": 1920, "height": 1080,
                     "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
}
