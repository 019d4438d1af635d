#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>

#include <QString>

#include "clean_shares.h"
#include "operations.h"
#include "posting.h"

// Turns a clean's reports of the bytes freed so far in one row into targets of the bar within the row's
// own span (`bar_within`) and a status that tells the bytes: "Membersihkan 1/6: User Temp… 288.0 MB".
// Reports come from the walk's threads; posts are throttled so the UI thread only ever sees a few a second.
class CleanProgress final {
public:
    using Advance = void (Dustrova::*)(double target);
    using Status = void (Dustrova::*)(const QString& text, const char* colour);
    using Clock = std::chrono::steady_clock::time_point (*)();

    struct Row {
        BarSpan span;
        bool by_figures = false;  // the bar weighs by the scan's figures
        std::int64_t scanned = 0; // the row's figure
        QString status;           // "Membersihkan 1/6: User Temp…"
    };

    CleanProgress(std::shared_ptr<UiRoad> road, Advance advance, Status status, Row row,
                  Clock clock = &std::chrono::steady_clock::now);
    CleanProgress(const CleanProgress&) = delete;
    CleanProgress& operator=(const CleanProgress&) = delete;

    junk::Progress progress() { return {&CleanProgress::report, this}; }

    static constexpr auto EVERY = std::chrono::milliseconds(40);

private:
    static void report(void* context, std::int64_t freed_so_far);

    std::shared_ptr<UiRoad> _road;
    Advance _advance;
    Status _status;
    Row _row;
    Clock _clock;
    std::mutex _mutex;
    std::chrono::steady_clock::time_point _last{};
    double _posted;
    std::int64_t _told = 0; // the bytes the status last told
};
