// One QApplication for every window test, over fixture folders the program takes as its own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QtGlobal>

#include "fixture.h"
#include "offscreen_screen.h"
#include "startup.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Tests run offscreen even when started by hand; on Windows on the real platform, since Qt's
    // offscreen one finds no fonts there.
#ifndef Q_OS_WIN
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    use_full_hd_offscreen_screen();
#endif
    fixture::set_up_environment();

    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    prepare_application();

    const int result = RUN_ALL_TESTS();
    fixture::tear_down();
    return result;
}
