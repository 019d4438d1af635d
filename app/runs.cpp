// The scan and clean runs: started on the UI thread, worked on a detached thread of their own,
// reported back only through the posting road.
#include "dustrova.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

#include <QCheckBox>
#include <QPushButton>
#include <QTime>

#include "byte_count.h"
#include "categories.h"
#include "clean_shares.h"
#include "log_view.h"
#include "palette.h"
#include "size_text.h"
#include "utf8_text.h"

namespace {

QString now_text() {
    return QTime::currentTime().toString(u"HH:mm:ss");
}

QString size_text(std::int64_t bytes) {
    return QString::fromStdString(junk::human_size(static_cast<double>(bytes)));
}

QString label_of(const junk::Category& item) {
    return text_of(item.label);
}

// A row whose folder is no longer the one judged at start (renamed away or replaced) was left alone.
QString moved_text() {
    return QStringLiteral("→ Lokasi berubah sejak program dimulai, dilewati");
}

// A measure or empty operation that fails in any way counts 0.
template <typename Operation, typename... Args> std::int64_t guarded(Operation operation, const Args&... args) {
    try {
        return operation != nullptr ? operation(args...) : 0;
    } catch (...) {
        return 0;
    }
}

// Turns a clean's reports of bytes freed so far into targets of the bar within the row's own span,
// measured against the row's scanned size. Reports come from the walk's threads; posts are throttled
// so the UI thread only ever sees a few a second.
class CleanProgress {
public:
    using Advance = void (Dustrova::*)(double target);

    CleanProgress(std::shared_ptr<UiRoad> road, Advance advance, BarSpan span, std::int64_t scanned)
        : _road(std::move(road)), _advance(advance), _span(span), _scanned(scanned), _posted(span.start) {}

    junk::Progress progress() {
        if (_scanned <= 0)
            return {};
        return {&CleanProgress::report, this};
    }

private:
    static constexpr auto EVERY = std::chrono::milliseconds(40);

    static void report(void* context, std::int64_t freed_so_far) {
        auto& self = *static_cast<CleanProgress*>(context);
        const double freed = static_cast<double>(freed_so_far);
        const double part = std::clamp(freed / static_cast<double>(self._scanned), 0.0, 1.0);
        const double target = std::min(self._span.start + part * (self._span.end - self._span.start), self._span.end);
        const auto now = std::chrono::steady_clock::now();
        std::lock_guard lock(self._mutex);
        if (target - self._posted < 0.001 || now - self._last < EVERY)
            return;
        self._posted = target;
        self._last = now;
        (*self._road)(self._advance, target);
    }

    std::shared_ptr<UiRoad> _road;
    Advance _advance;
    BarSpan _span;
    std::int64_t _scanned;
    std::mutex _mutex;
    std::chrono::steady_clock::time_point _last{};
    double _posted;
};

} // namespace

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
        _finish();
    }
}

void Dustrova::start_clean() {
    if (_busy)
        return;
    std::vector<CleanItem> items;
    for (const junk::Category& category : junk::ITEMS) {
        const auto check = _check_vars.find(category.key);
        if (check != _check_vars.end() && check->second->isChecked()) {
            const auto size = _sizes.find(category.key);
            items.push_back({category, size != _sizes.end() ? size->second : 0, {}});
        }
    }
    _plan_clean(items, _scan_done);
    if (items.empty()) {
        _set_status(QStringLiteral("Tidak ada kategori dipilih."), ui::ORANGE);
        return;
    }
    _busy = true;
    clean_btn->setText(QStringLiteral("MEMBERSIHKAN…"));
    _clear_log();
    _set_progress(0.0);
    try {
        std::thread(&Dustrova::_clean_worker, _ui, std::move(items), _run_pause).detach();
    } catch (const std::exception&) {
        _finish();
    }
}

void Dustrova::_plan_clean(std::vector<CleanItem>& items, bool after_scan) {
    std::vector<std::int64_t> scanned;
    scanned.reserve(items.size());
    for (const CleanItem& item : items)
        scanned.push_back(item.scanned);
    const std::vector<BarSpan> spans = clean_spans(scanned, after_scan);
    for (std::size_t i = 0; i < items.size(); ++i)
        items[i].span = spans[i];
}

void Dustrova::_scan_worker(std::shared_ptr<UiRoad> road, std::chrono::milliseconds pause) {
    UiRoad& post = *road;
    const auto n = static_cast<int>(junk::ITEMS.size());
    post(&Dustrova::_log_line, QStringLiteral("Scan dimulai: ") + now_text(), ui::LOG_CYAN);
    Sizes sizes;
    for (int i = 0; i < n; ++i) {
        const junk::Category& item = junk::ITEMS[static_cast<std::size_t>(i)];
        const QString label = label_of(item);
        post(&Dustrova::_set_status, QStringLiteral("Memindai %1/%2: %3…").arg(i + 1).arg(n).arg(label),
             static_cast<const char*>(ui::CYAN));
        post(&Dustrova::_log_line, QStringLiteral("Scan: %1...").arg(label), ui::LOG_GRAY);
        const std::int64_t size = guarded(item.size);
        sizes.insert_or_assign(std::string(item.key), size);
        post(&Dustrova::_update_value, std::string(item.key), size, true);
        post(&Dustrova::_log_line, QStringLiteral("→ %1 ditemukan").arg(size_text(size)), ui::LOG_GREEN);
        if (junk::moved_since_start(item.key))
            post(&Dustrova::_log_line, moved_text(), ui::ORANGE);
        post(&Dustrova::_animate_progress, double(i + 1) / n, 220, 14);
        std::this_thread::sleep_for(pause);
    }
    post(&Dustrova::_finalize_scan, std::move(sizes));
}

void Dustrova::_finalize_scan(const Sizes& sizes) {
    for (const auto& [key, size] : sizes)
        _sizes.insert_or_assign(key, size);
    _scan_done = true;
    const std::int64_t total = _checked_total();
    _update_total(total, true);
    _log_line(QStringLiteral("✓ Scan selesai. Total: %1").arg(size_text(total)), ui::LOG_DONE);
    _set_last_scan();
    _set_status(QString(), ui::TEXT_MUTED);
    _finish();
}

void Dustrova::_clean_worker(std::shared_ptr<UiRoad> road, std::vector<CleanItem> items,
                             std::chrono::milliseconds pause) {
    UiRoad& post = *road;
    const auto n = static_cast<int>(items.size());
    post(&Dustrova::_log_line, QStringLiteral("Pembersihan dimulai: ") + now_text(), ui::LOG_CYAN);
    std::int64_t freed_total = 0;
    for (int i = 0; i < n; ++i) {
        const CleanItem& entry = items[static_cast<std::size_t>(i)];
        const junk::Category& item = entry.category;
        const QString label = label_of(item);
        post(&Dustrova::_set_status, QStringLiteral("Membersihkan %1/%2: %3…").arg(i + 1).arg(n).arg(label),
             static_cast<const char*>(ui::CYAN));
        post(&Dustrova::_log_line, QStringLiteral("Membersihkan: %1...").arg(label), ui::LOG_GRAY);
        // Without a scanned size there is nothing to measure the way by: the bar then waits for the end.
        CleanProgress within(road, &Dustrova::_advance_progress, entry.span, entry.scanned);
        const std::int64_t freed = guarded(item.clean, within.progress());
        freed_total = junk::add_saturated(freed_total, freed);
        post(&Dustrova::_update_value, std::string(item.key), std::int64_t{0}, false);
        post(&Dustrova::_log_line, QStringLiteral("→ %1 dibersihkan").arg(size_text(freed)), ui::LOG_GREEN);
        if (junk::moved_since_start(item.key))
            post(&Dustrova::_log_line, moved_text(), ui::ORANGE);
        post(&Dustrova::_animate_progress, entry.span.end, 220, 14);
        std::this_thread::sleep_for(pause);
    }
    post(&Dustrova::_finalize_clean, freed_total);
}

void Dustrova::_advance_progress(double target) {
    // A late report never takes the bar back, nor past what the run has asked of it since.
    if (target > _progress_target)
        _animate_progress(target);
}

void Dustrova::_finalize_clean(std::int64_t freed_total) {
    _update_total(_checked_total(), false);
    const QString freed = size_text(freed_total);
    _log_line(QStringLiteral("✓ Pembersihan selesai. %1 dibebaskan.").arg(freed), ui::LOG_DONE);
    _set_status(QStringLiteral("✓ %1 berhasil dibebaskan").arg(freed), ui::LOG_DONE);
    _finish();
}

void Dustrova::_finish() {
    _busy = false;
    if (scan_btn != nullptr)
        scan_btn->setText(QStringLiteral("SCAN"));
    if (clean_btn != nullptr)
        clean_btn->setText(QStringLiteral("BERSIHKAN"));
}
