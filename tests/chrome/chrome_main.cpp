#include <gtest/gtest.h>

#include <QApplication>

#include "offscreen_screen.h"

int main(int argc, char** argv) {
#ifndef Q_OS_WIN
    // On Windows the tests use the real platform: Qt's offscreen one finds no fonts there.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    use_full_hd_offscreen_screen();
#endif
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
