#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QTest>

#include "dustrova.h"
#include "probe.h"
#include "rows.h"
#include "settle.h"

// The rows of the main panel's summary card, in table order (the other places have a card of their own).
inline std::vector<const junk::Row*> summary_rows() {
    std::vector<const junk::Row*> rows;
    for (const junk::Row& row : junk::rows())
        if (row.card == junk::RowCard::summary)
            rows.push_back(&row);
    return rows;
}

// Runs the event loop until `done` holds or `timeout_ms` passes; true when it held.
inline bool wait_until(const std::function<bool()>& done, int timeout_ms = 10000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        QTest::qWait(5);
    }
    return true;
}

// Picture functions that give nothing: the window shows its text fallbacks.
inline GlyphApi no_pictures() {
    GlyphApi api;
    api.decode = [](std::string_view) { return std::optional<QImage>(); };
    api.make = [](std::string_view, int, qreal) { return std::optional<QPixmap>(); };
    api.tint = [](const std::optional<QImage>&, std::string_view, int, qreal) { return std::optional<QPixmap>(); };
    return api;
}

// A shown window of its own for each test, with the pause between categories cut short; on
// teardown it is destroyed and the test waits for its last worker to end.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    void open(GlyphApi glyphs = no_pictures());

    DustrovaProbe probe() { return DustrovaProbe{*window}; }
    void press(QWidget* button);
    void run_to_end(QWidget* button); // presses and waits until the run is over

    QPointer<Dustrova> window;
    std::weak_ptr<UiRoad> road;
};
