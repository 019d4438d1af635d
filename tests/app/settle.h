#pragma once

// For a test that checks that nothing more happens: a marker queued behind every call posted so far and
// behind a chain of timer steps longer than any the window runs, and a wait for it to run.

#include <memory>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>
#include <QTimer>

// The window's longest chain of timer steps: the total's count-up, 16 steps 26 ms apart (420 ms). A row's
// count-up (16 of 16 ms) and the bar's glide (14 of 15 ms) are shorter.
inline constexpr int LONGEST_CHAIN_STEPS = 16;
inline constexpr int LONGEST_CHAIN_INTERVAL_MS = 26;

namespace settle_detail {
// Each step is queued when the one before it has run, as the window's own chains are; a chain of the window
// started earlier has each of its steps due no later than the marker's, so it has ended before the marker.
inline void step(const std::shared_ptr<bool>& done, int left) {
    if (left == 0) {
        QMetaObject::invokeMethod(
            qApp, [done] { *done = true; }, Qt::QueuedConnection);
        return;
    }
    QTimer::singleShot(LONGEST_CHAIN_INTERVAL_MS, Qt::PreciseTimer, qApp, [done, left] { step(done, left - 1); });
}
} // namespace settle_detail

// Runs the event loop until the marker has run: everything posted or timed before the call has had its
// turn. False only when the marker did not run within `timeout_ms` (the event loop is stuck).
inline bool settle(int timeout_ms = 30000) {
    auto done = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(
        qApp, [done] { settle_detail::step(done, LONGEST_CHAIN_STEPS + 2); }, Qt::QueuedConnection);
    const QDeadlineTimer until(timeout_ms);
    while (!*done) {
        if (until.hasExpired())
            return false;
        QTest::qWait(5);
    }
    return true;
}
