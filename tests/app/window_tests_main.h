#pragma once

// The one start of every window test program: GoogleTest, Qt offscreen off Windows (on Windows the real
// platform, since Qt's offscreen one finds no fonts there), the fixture folders the program takes as its own,
// and one QApplication. A program with a table of rows of its own puts it in force before anything reads it.

#include <span>

#include <gtest/gtest.h>

#include <QApplication>
#include <QtGlobal>

#include "fixture.h"
#include "offscreen_screen.h"
#include "rows.h"
#include "startup.h"

inline int run_window_tests(int argc, char** argv, std::span<const junk::Row> table = {}) {
    testing::InitGoogleTest(&argc, argv);
#ifndef Q_OS_WIN
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    use_full_hd_offscreen_screen();
#endif
    if (!table.empty() && !junk::use_rows(table))
        return 2;
    fixture::set_up_environment();
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    prepare_application();
    const int result = RUN_ALL_TESTS();
    fixture::tear_down();
    return result;
}
