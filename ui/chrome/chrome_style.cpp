#include "chrome_style.h"

#include <QWidget>

namespace chrome {

void style_frame(QWidget* frame, const char* object_name, const char* background, const char* border, int radius) {
    frame->setObjectName(QString::fromLatin1(object_name));
    frame->setAttribute(Qt::WA_StyledBackground);
    QString rule = QStringLiteral("#%1 { background: %2; border-radius: %3px; ")
                       .arg(QLatin1StringView(object_name), QLatin1StringView(background))
                       .arg(radius);
    rule += border != nullptr ? QStringLiteral("border: 1px solid %1; }").arg(QLatin1StringView(border))
                              : QStringLiteral("border: none; }");
    frame->setStyleSheet(rule);
}

} // namespace chrome
