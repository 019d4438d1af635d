#include "dustrova.h"

#include <QCloseEvent>
#include <QPalette>
#include <QTimer>

#include "appearance.h"
#include "chrome/window_fixes.h"
#include "palette.h"
#include "rows.h"
#include "tray.h"

Dustrova::Dustrova(GlyphApi glyphs) : _glyphs(std::move(glyphs)) {
    // Closing destroys the window, as the program's one window should; main ends with it.
    setAttribute(Qt::WA_DeleteOnClose);

    setWindowTitle(QStringLiteral("Dustrova"));
    QPalette p = palette();
    p.setColor(QPalette::Window, ui::colour(ui::BG));
    setPalette(p);
    setAutoFillBackground(true);
    setFixedSize(WIDTH, HEIGHT);
    setWindowFlags(chrome::frameless_flags());

    for (const junk::Row& row : junk::rows())
        _sizes.emplace(std::string(row.key), 0);

    _build_ui();
    _center();
    // The taskbar button, icon and corners need the native frame, which exists once the loop runs.
    if (platform::is_windows())
        QTimer::singleShot(12, this, &Dustrova::_set_appwindow);
}

Dustrova::~Dustrova() {
    _ui->close();
}

bool Dustrova::close() {
    _ui->close();
    return QWidget::close();
}

void Dustrova::closeEvent(QCloseEvent* event) {
    // The window manager's close takes the same road as the close button.
    _ui->close();
    QWidget::closeEvent(event);
}

void Dustrova::_drain_posts() {
    _ui->drain();
}
