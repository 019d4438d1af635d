// The scan and clean runs: started on the UI thread, worked on a detached thread of their own,
// reported back only through the posting road.
#include "dustrova.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTime>

#include "byte_count.h"
#include "clean_progress.h"
#include "clean_shares.h"
#include "log_view.h"
#include "outcome_text.h"
#include "palette.h"
#include "place_text.h"
#include "size_text.h"
#include "utf8_text.h"

namespace {

QString now_text() {
    return QTime::currentTime().toString(u"HH:mm:ss");
}

QString size_text(std::int64_t bytes) {
    return QString::fromStdString(junk::human_size(static_cast<double>(bytes)));
}

QString label_of(const junk::Row& row) {
    return text_of(row.label);
}

// `result` leaves the switch for the shared return below, so a value outside the enumerators still
// gets a colour.
const char* colour_of(junk::Tone tone) {
    switch (tone) {
    case junk::Tone::warning:
        return ui::ORANGE;
    case junk::Tone::detail:
        return ui::LOG_GRAY;
    case junk::Tone::result:
        break;
    }
    return ui::LOG_GREEN;
}

} // namespace

// `_busy` holds from here until the worker's last post, `_finalize_scan`, reaches `_finish`. A
// second click in between returns at once, so two runs never share the log and the progress bar.
void Dustrova::start_scan() {
    if (_busy)
        return;
    _busy = true;
    scan_btn->setText(QStringLiteral("MEMINDAI…"));
    _clear_log();
    _set_progress(0.0);
    try {
        // Detached: the process never waits for a run, and the run never touches the window itself.
        std::thread(&Dustrova::_scan_worker, _ui, _run_pause).detach();
    } catch (const std::exception&) {
        // `std::thread` throws when the system can't start a thread. With no worker to post the
        // closing call, the run must be ended here, or `_busy` would turn away every later start.
        _finish();
    }
}

void Dustrova::start_clean() {
    if (_busy)
        return;
    // Built here on the UI thread, because the check boxes may be read only there; the worker sees
    // just this list.
    std::vector<CleanItem> items;
    for (const junk::Row& row : junk::rows()) {
        // The checked rows of both cards; a row only shown has no box and is never emptied.
        const auto check = _check_vars.find(row.key);
        if (!row.shown_only && check != _check_vars.end() && check->second->isChecked()) {
            const auto size = _sizes.find(row.key);
            // Holds a pointer to the table's row, not a copy, so the table must outlive the
            // detached worker. A row without a scanned size goes in as 0; its span and
            // `by_figures` are filled in by `_plan_clean`.
            items.push_back({&row, size != _sizes.end() ? size->second : 0, {}, false, junk::run_row});
        }
    }
    _plan_clean(items, _scan_done);
    // Tested before `_busy` is set, so this return leaves nothing to undo.
    if (items.empty()) {
        _set_status(QStringLiteral("Tidak ada kategori dipilih."), ui::ORANGE);
        return;
    }
    _busy = true;
    clean_btn->setText(QStringLiteral("MEMBERSIHKAN…"));
    _clear_log();
    _set_progress(0.0);
    try {
        // The list is moved into the thread, which owns it from then on; `items` must not be used
        // after this.
        std::thread(&Dustrova::_clean_worker, _ui, std::move(items), _run_pause).detach();
    } catch (const std::exception&) {
        _finish();
    }
}

// Gives each item its part of the progress bar. The spans are matched to the items by index alone,
// so `scanned` must keep the order of `items`, and `clean_spans` must return one span for each
// figure.
void Dustrova::_plan_clean(std::vector<CleanItem>& items, bool after_scan) {
    std::vector<std::int64_t> scanned;
    scanned.reserve(items.size());
    for (const CleanItem& item : items)
        scanned.push_back(item.scanned);
    const std::vector<BarSpan> spans = clean_spans(scanned, after_scan);
    const bool by_figures = spans_by_figures(scanned, after_scan);
    for (std::size_t i = 0; i < items.size(); ++i) {
        items[i].span = spans[i];
        items[i].by_figures = by_figures;
    }
}

// Runs without a window pointer: its share in `road` keeps the road alive for as long as the
// worker needs it, and whatever the window should show travels as arguments of posted calls.
void Dustrova::_scan_worker(std::shared_ptr<UiRoad> road, std::chrono::milliseconds pause) {
    UiRoad& post = *road;
    const std::span<const junk::Row> table = junk::rows();
    const auto n = static_cast<int>(table.size());
    post(&Dustrova::_log_line, QStringLiteral("Scan dimulai: ") + now_text(), ui::LOG_CYAN);
    Sizes sizes;
    // One book for the scan's rows, in table order: a file with names in two rows counts once.
    junk::NameBook names;
    // One `RowRun` serves the whole loop, so each row meets the names that earlier rows left in
    // the book.
    junk::RowRun run;
    run.names = &names;
    for (int i = 0; i < n; ++i) {
        const junk::Row& row = table[static_cast<std::size_t>(i)];
        const QString label = label_of(row);
        post(&Dustrova::_set_status, QStringLiteral("Memindai %1/%2: %3…").arg(i + 1).arg(n).arg(label),
             static_cast<const char*>(ui::CYAN));
        post(&Dustrova::_log_line, QStringLiteral("Scan: %1...").arg(label), ui::LOG_GRAY);
        const junk::RowOutcome outcome = junk::run_row(row, run);
        sizes.insert_or_assign(std::string(row.key), outcome.bytes);
        post(&Dustrova::_update_value, std::string(row.key), outcome.bytes, true);
        post(&Dustrova::_tell_outcome, outcome);
        for (const junk::OutcomeLine& line : junk::outcome_lines(outcome, run.action, junk::Face::window))
            post(&Dustrova::_log_line, text_of(line.text), colour_of(line.tone));
        // Each row moves the bar by an equal step, whatever its size: with 8 rows the third ends
        // at 3/8 = 0.375 and the last at exactly 1.0.
        post(&Dustrova::_animate_progress, double(i + 1) / n, 220, 14);
        std::this_thread::sleep_for(pause);
    }
    // Posted after the last row, since it ends the run and lets the next one start.
    post(&Dustrova::_finalize_scan, std::move(sizes));
}

void Dustrova::_tell_outcome(const junk::RowOutcome& outcome) {
    if (const auto name = name_labels.find(outcome.key); name != name_labels.end())
        name->second->setToolTip(place_tooltip(outcome));
}

// Merges the figures into `_sizes`, replacing those of the scanned keys and leaving others alone.
// Setting `_scan_done` makes the next `start_clean` plan its bar as one that follows a scan.
void Dustrova::_finalize_scan(const Sizes& sizes) {
    for (const auto& [key, size] : sizes)
        _sizes.insert_or_assign(key, size);
    _scan_done = true;
    const std::int64_t total = _checked_total();
    _update_total(total, true);
    _update_other_total(true);
    _log_line(QStringLiteral("✓ Scan selesai. Total: %1").arg(size_text(total)), ui::LOG_DONE);
    _set_last_scan();
    _set_status(QString(), ui::TEXT_MUTED);
    _finish();
}

// Empties the planned rows one by one, adding up what was freed and what stayed. Like the scan
// worker it reaches the window only through `road`, and its final post ends the run.
void Dustrova::_clean_worker(std::shared_ptr<UiRoad> road, std::vector<CleanItem> items,
                             std::chrono::milliseconds pause) {
    UiRoad& post = *road;
    const auto n = static_cast<int>(items.size());
    post(&Dustrova::_log_line, QStringLiteral("Pembersihan dimulai: ") + now_text(), ui::LOG_CYAN);
    std::int64_t freed_total = 0;
    std::int64_t kept_total = 0;
    for (int i = 0; i < n; ++i) {
        const CleanItem& entry = items[static_cast<std::size_t>(i)];
        const junk::Row& row = *entry.row;
        const QString label = label_of(row);
        const QString status = QStringLiteral("Membersihkan %1/%2: %3…").arg(i + 1).arg(n).arg(label);
        post(&Dustrova::_set_status, status, static_cast<const char*>(ui::CYAN));
        post(&Dustrova::_log_line, QStringLiteral("Membersihkan: %1...").arg(label), ui::LOG_GRAY);
        // Made anew for each row, with that row's span and status text. It is declared before
        // `run` and lives to the end of the iteration, so the progress hook taken from it stays
        // valid throughout `entry.run`.
        CleanProgress within(road, &Dustrova::_advance_progress, &Dustrova::_set_status,
                             {entry.span, entry.by_figures, entry.scanned, status});
        junk::RowRun run;
        run.action = junk::RowAction::empty;
        run.progress = within.progress();
        const junk::RowOutcome outcome = entry.run(row, run);
        // Overflow in a plain signed sum would be undefined behaviour, hence the helper for both
        // totals.
        freed_total = junk::add_saturated(freed_total, outcome.bytes);
        kept_total = junk::add_saturated(kept_total, outcome.kept.bytes);
        // What stayed is what the row still holds, until the next scan says more.
        post(&Dustrova::_update_value, std::string(row.key), outcome.kept.bytes, false);
        post(&Dustrova::_tell_outcome, outcome);
        for (const junk::OutcomeLine& line : junk::outcome_lines(outcome, run.action, junk::Face::window))
            post(&Dustrova::_log_line, text_of(line.text), colour_of(line.tone));
        // Posted whatever the row reported on its way, so a row that sent no progress still brings
        // the bar to the end of its span.
        post(&Dustrova::_animate_progress, entry.span.end, 220, 14);
        std::this_thread::sleep_for(pause);
    }
    post(&Dustrova::_finalize_clean, freed_total, kept_total);
}

// With a target of 0.50, a report of 0.45 is dropped and one of 0.55 starts an animation. An equal
// one is dropped too, so it doesn't restart the animation.
void Dustrova::_advance_progress(double target) {
    // A late report never takes the bar back, nor past what the run has asked of it since.
    if (target > _progress_target)
        _animate_progress(target);
}

void Dustrova::_finalize_clean(std::int64_t freed_total, std::int64_t kept_total) {
    _update_total(_checked_total(), false);
    _log_line(QStringLiteral("✓ Pembersihan selesai. %1.").arg(text_of(junk::freed_text(freed_total, kept_total))),
              ui::LOG_DONE);
    QString status = QStringLiteral("✓ %1 berhasil dibebaskan").arg(size_text(freed_total));
    if (kept_total > 0)
        status += QStringLiteral(", %1 tetap").arg(size_text(kept_total));
    _set_status(status, ui::LOG_DONE);
    _finish();
}

// The common end of both runs and of a failed thread start. It isn't told which run ended, so it
// resets both captions.
void Dustrova::_finish() {
    _busy = false;
    if (scan_btn != nullptr)
        scan_btn->setText(QStringLiteral("SCAN"));
    if (clean_btn != nullptr)
        clean_btn->setText(QStringLiteral("BERSIHKAN"));
}
