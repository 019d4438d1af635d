#include <gtest/gtest.h>

#include <QApplication>

#include "offscreen_screen.h"

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    use_full_hd_offscreen_screen();
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
