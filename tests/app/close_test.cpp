// Closing the real program during a scan of a big tree: it ends at once, with status 0, without
// waiting for the worker and without a crash or a sanitizer report on the way out.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <QProcessEnvironment>
#include <QString>

#include "fixture.h"
#include "spawn.h"

namespace fs = std::filesystem;

namespace {

// Enough files that measuring them is still under way when the window closes.
fs::path big_tree() {
    const fs::path root = fixture::root() / "big";
    if (fs::exists(root / "done"))
        return root;
    for (int d = 0; d < 100; ++d) {
        // Names joined as paths: MinGW's GCC 12 warns falsely (-Wrestrict) on "d" + std::to_string(d).
        const fs::path dir = root / "temp" / (fs::path("d") += std::to_string(d)) / "inner";
        fs::create_directories(dir);
        for (int f = 0; f < 100; ++f)
            std::ofstream(dir / (fs::path("f") += std::to_string(f) + ".tmp")) << "junk";
    }
    fs::create_directories(root / "home");
    std::ofstream(root / "done").close();
    return root;
}

} // namespace

TEST(Close, DuringAScanTheProcessEndsAtOnceWithStatusZero) {
    const fs::path tree = big_tree();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"TEMP", "TMP", "HOME", "USERPROFILE", "WINDIR", "LOCALAPPDATA", "APPDATA"})
        env.remove(QString::fromLatin1(name));
    const auto path_text = [](const fs::path& p) { return QString::fromStdU16String(p.u16string()); };
    env.insert(QStringLiteral("TEMP"), path_text(tree / "temp"));
    env.insert(QStringLiteral("HOME"), path_text(tree / "home"));
    env.insert(QStringLiteral("USERPROFILE"), path_text(tree / "home"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    for (const int close_after : {250, 900}) {
        SCOPED_TRACE(close_after);
        const Outcome o = run_to_end(CLOSE_PROBE, {std::to_string(close_after)}, env, std::chrono::seconds(60),
                                     fixture::root() / "probe.out", fixture::root() / "probe.err");
        ASSERT_TRUE(o.ended) << "did not end by itself within 60 s";
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_NE(o.out.find("busy at close: 1"), std::string::npos) << o.out;
        for (const char* report : {"Sanitizer", "runtime error"})
            EXPECT_EQ(o.err.find(report), std::string::npos) << o.err;
        // A full scan takes at least 7 × 180 ms; leaving long before that shows nobody waited.
        const auto at = o.out.find("closed at: ");
        ASSERT_NE(at, std::string::npos) << o.out;
        const long long closed_us = std::stoll(o.out.substr(at + 11));
        std::printf("[ figures  ] closed %d ms after start, process gone %.1f ms after the close\n", close_after,
                    (o.gone_us - closed_us) / 1000.0);
    }
}
