// The start-up benchmark's reference: a bare Qt window of the program's size (560 × 778) with one
// label, ended at its first frame exactly as the program is (DUSTROVA_BENCH_QUIT_ON_SHOW).

#include <QApplication>
#include <QLabel>
#include <QWidget>

#include "first_frame.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (ui::quit_on_first_frame_asked())
        ui::quit_on_first_frame();
    QWidget window;
    window.setFixedSize(560, 778);
    auto* label = new QLabel(QStringLiteral("Dustrova"), &window);
    label->move(24, 24);
    window.show();
    return app.exec();
}
