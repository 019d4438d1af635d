/*
 * Posts a row's growing byte count to the UI as a bar target and a status text, from whichever
 * thread reports, dropping reports that come too soon or bring nothing new.
 */
#include "clean_progress.h"

#include <utility>

#include "palette.h"
#include "size_text.h"

CleanProgress::CleanProgress(std::shared_ptr<UiRoad> road, Advance advance, Status status, Row row, Clock clock)
    : _road(std::move(road)), _advance(advance), _status(status), _row(std::move(row)), _clock(clock),
      _posted(_row.span.start) {}

void CleanProgress::report(void* context, std::int64_t freed_so_far) {
    auto& self = *static_cast<CleanProgress*>(context);
    const double target = bar_within(self._row.span, self._row.by_figures, self._row.scanned, freed_so_far);
    const auto now = self._clock();
    // Threads can get here out of order: an older `now` or a smaller count fails the checks below,
    // so neither bar nor bytes step back.
    std::lock_guard lock(self._mutex);
    if (now - self._last < EVERY)
        return;
    const bool bar_moves = target - self._posted >= 0.001;
    const bool bytes_grew = freed_so_far > self._told;
    if (!bar_moves && !bytes_grew)
        return;
    // A report that posts nothing leaves the interval open.
    self._last = now;
    if (bar_moves) {
        self._posted = target;
        (*self._road)(self._advance, target);
    }
    if (bytes_grew) {
        self._told = freed_so_far;
        const QString text =
            self._row.status + QLatin1Char(' ') + QString::fromStdString(junk::human_size(double(freed_so_far)));
        (*self._road)(self._status, text, static_cast<const char*>(ui::CYAN));
    }
}
