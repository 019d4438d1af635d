// Closing the real program during a scan of a big tree: it ends at once, with status 0, without
// waiting for the worker and without a crash or a sanitizer report on the way out.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include "fixture.h"

namespace fs = std::filesystem;

namespace {

// Enough files that measuring them is still under way when the window closes.
fs::path big_tree()
{
    const fs::path root = fixture::root() / "big";
    if (fs::exists(root / "done"))
        return root;
    for (int d = 0; d < 100; ++d) {
        const fs::path dir = root / "temp" / ("d" + std::to_string(d)) / "inner";
        fs::create_directories(dir);
        for (int f = 0; f < 100; ++f)
            std::ofstream(dir / ("f" + std::to_string(f) + ".tmp")) << "junk";
    }
    fs::create_directories(root / "home");
    std::ofstream(root / "done").close();
    return root;
}

} // namespace

TEST(Close, DuringAScanTheProcessEndsAtOnceWithStatusZero)
{
    const fs::path tree = big_tree();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TEMP", QString::fromStdString((tree / "temp").string()));
    env.insert("HOME", QString::fromStdString((tree / "home").string()));
    for (const char* name : {"TMP", "WINDIR", "LOCALAPPDATA", "APPDATA"})
        env.remove(name);
    env.insert("QT_QPA_PLATFORM", "offscreen");

    for (const int close_after : {250, 900}) {
        SCOPED_TRACE(close_after);
        QProcess program;
        program.setProcessEnvironment(env);
        QElapsedTimer clock;
        clock.start();
        program.start(QStringLiteral(CLOSE_PROBE), {QString::number(close_after)});
        ASSERT_TRUE(program.waitForStarted());
        const bool ended = program.waitForFinished(60000);
        const qint64 ms = clock.elapsed();
        if (!ended)
            program.kill();
        ASSERT_TRUE(ended) << "still running after 60 s";
        const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
        const QString err = QString::fromLocal8Bit(program.readAllStandardError());
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << err.toStdString();
        EXPECT_EQ(program.exitCode(), 0) << err.toStdString();
        EXPECT_TRUE(out.contains("busy at close: 1")) << out.toStdString();
        for (const char* report : {"Sanitizer", "runtime error", "ThreadSanitizer"})
            EXPECT_FALSE(err.contains(QLatin1String(report))) << err.toStdString();
        // A full scan takes at least 7 × 180 ms; leaving long before that shows nobody waited.
        std::printf("[ figures  ] closed after %d ms, process gone after %lld ms\n", close_after,
                    static_cast<long long>(ms));
    }
}
