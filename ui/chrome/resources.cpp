#include "resources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "platform.h"

namespace chrome {

namespace {

QString& folder_for_testing() {
    static QString folder;
    return folder;
}

} // namespace

void set_resource_folder_for_testing(const QString& folder) {
    folder_for_testing() = folder;
}

QString resource_path(const QString& rel) {
    QString folder = folder_for_testing();
    if (folder.isEmpty() && QCoreApplication::instance() != nullptr) {
        folder = QCoreApplication::applicationDirPath();
    }
    if (folder.isEmpty()) {
        folder = QFileInfo(QString::fromStdString(platform::executable_path())).absolutePath();
    }
    return QDir(folder).filePath(rel);
}

} // namespace chrome
