#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include "chrome/geometry.h"
#include "chrome/title_bar.h"
#include "clean_shares.h"
#include "glyph_api.h"
#include "platform.h"
#include "posting.h"
#include "row_outcome.h"
#include "rows.h"

class QCheckBox;
class QLabel;
class QMouseEvent;
class QPushButton;
class QVBoxLayout;
class TrayIcon;
namespace chrome {
class DragFilter;
class OtherPlacesOverlay;
class SettingsOverlay;
} // namespace chrome
namespace ui {
class FocusRing;
class LogView;
class ProgressBar;
} // namespace ui

// The program's one window and the owner of all its state. Everything here runs on the UI thread
// except the two workers, which only read the category table and post through `_ui`.
class Dustrova final : public QWidget {
    Q_OBJECT
public:
    static constexpr int WIDTH = 560;
    static constexpr int HEIGHT = 778;
    static constexpr int LOG_HEIGHT = 210; // at least; in the full window it also takes the room left below
    // On a work area lower than the window the log gives up height, down to this many lines.
    static constexpr int LOG_MIN_LINES = 3;

    explicit Dustrova(GlyphApi glyphs = {});
    ~Dustrova() override;
    Q_DISABLE_COPY_MOVE(Dustrova)

    void start_scan();
    void start_clean();
    bool close(); // marks the window closing, then destroys it
    void minimize();
    void toggle_settings();
    // Action of the "Tempat Lain" row and of the other places card's close button and "Tutup".
    void toggle_other_places();
    // Action of a shown-only row's button: Windows' own page that removes what Dustrova only shows.
    void open_windows_cleanup();
    // A line about how the program started (for example why it runs without rights), shown in the
    // activity log until the first run clears it.
    // A note of the start in the log; one that refuses every row (`refuses`) also stays on the status line.
    void note_start(const QString& text, bool refuses = false);
    // The start from the Run value: only the tray icon shows (the window minimized where there is no tray).
    void start_in_tray();
    // Shows the window and brings it to the front, from the tray or when a later start asks for it. The first
    // time, `hand_over` (when given) may pass the window to another copy: true, and this one closes.
    void bring_forward();
    void set_open_hand_over(std::function<bool()> hand_over) { _hand_over = std::move(hand_over); }

    // A file shipped with the program, from the executable's folder.
    static QString resource_path(const QString& rel);

    // Row widgets by category key, and the panel's other parts.
    template <class W> using ByKey = std::map<std::string, W*, std::less<>>;
    ByKey<QLabel> value_labels, name_labels, dot_labels, icon_labels;
    ByKey<QLabel> description_labels;   // the other places card's one line per row
    ByKey<QPushButton> cleanup_buttons; // per shown-only row: the button to Windows' own cleanup
    QPushButton* other_btn = nullptr;   // the summary card's "Tempat Lain" row; none without such rows
    QLabel* other_value = nullptr;      // its total of the checked rows of the other places card
    QLabel* total_value = nullptr;
    QLabel* total_icon = nullptr; // none when the trash picture is absent
    QLabel* status_label = nullptr;
    QLabel* last_scan_label = nullptr;
    ui::ProgressBar* progress = nullptr;
    QPushButton* scan_btn = nullptr;
    QPushButton* clean_btn = nullptr;
    ui::LogView* log = nullptr;
    std::optional<QPixmap> img_broom, img_broom_btn, img_magnifier;
    chrome::CaptionButton* settings_btn = nullptr;
    chrome::CaptionButton* min_btn = nullptr;
    chrome::CaptionButton* close_btn = nullptr;
    chrome::SettingsOverlay* settings_overlay = nullptr; // made on first use
    chrome::OtherPlacesOverlay* other_overlay = nullptr; // made with the panel: its rows are updated hidden

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool nativeEvent(const QByteArray& event_type, void* message, qintptr* result) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    using Sizes = std::map<std::string, std::int64_t, std::less<>>;
    friend struct DustrovaProbe; // tests reach the private steps through it
    friend class CleanProgress;  // posts the bar's targets and the status during a clean

    Q_INVOKABLE void _drain_posts();

    // Panel (panel.cpp)
    void _build_ui();
    QWidget* _build_content();
    void _build_row(const junk::Row& item, QVBoxLayout* into, bool described);
    QWidget* _build_other_row();
    void _build_other_places();
    void _update_value(std::string_view key, std::int64_t size, bool animate = true);
    std::int64_t _other_total() const;
    void _update_other_total(bool animate);
    void _refresh_row(std::string_view key);
    std::int64_t _checked_total() const;
    void _on_check(std::string_view key);
    void _update_total(std::int64_t total, bool animate = true);
    void _set_status(const QString& text, const char* colour = nullptr);
    void _log_line(const QString& text, const char* colour);
    void _clear_log();
    void _set_last_scan();
    void _set_progress(double value);
    void _describe_row(std::string_view key);
    void _set_tab_order();

    // Title bar, window fixes, tray and settings (chrome.cpp)
    void _build_title_bar();
    chrome::CaptionButton* _win_btn(QWidget* parent, chrome::CaptionGlyph glyph, std::function<void()> command,
                                    bool danger = false);
    void _bind_drag(QWidget* widget);
    void _start_move(QMouseEvent* event);
    void _do_move(QMouseEvent* event);
    chrome::WorkArea _work_area() const;
    void _center();
    void _place_in(const chrome::WorkArea& area);
    QRect _fit_to(const chrome::WorkArea& area); // the height for the area, and the place centred in it
    void _set_appwindow();
    void _set_icon();
    void _round_corners();
    void _screen_changed();
    void _redraw_pictures();
    bool _setup_tray();
    void _tray_show();
    void _tray_exit();
    void _build_settings();
    bool _startup_enabled();
    void _set_startup(bool enable);
    void _toggle_startup();

    // Runs (runs.cpp). A clean's worker gets each checked row of the table with the size last scanned
    // and the stretch of the bar the row moves through.
    struct CleanItem {
        const junk::Row* row = nullptr;
        std::int64_t scanned = 0;
        BarSpan span;
        bool by_figures = false; // the spans weigh by the scan's figures
        // The one road; a test of the bar puts a paced stand-in in its place.
        junk::RowOutcome (*run)(const junk::Row&, const junk::RowRun&) = junk::run_row;
    };
    static void _plan_clean(std::vector<CleanItem>& items, bool after_scan);
    static void _scan_worker(std::shared_ptr<UiRoad> road, std::chrono::milliseconds pause);
    static void _clean_worker(std::shared_ptr<UiRoad> road, std::vector<CleanItem> items,
                              std::chrono::milliseconds pause);
    void _advance_progress(double target);
    void _tell_outcome(const junk::RowOutcome& outcome);
    void _finalize_scan(const Sizes& sizes);
    void _finalize_clean(std::int64_t freed_total, std::int64_t kept_total);
    void _finish();

    // Animations (animations.cpp)
    void _animate_number(QLabel* label, double start, double end, const char* colour, int dur = 300, int steps = 16);
    void _animate_progress(double target, int dur = 220, int steps = 14);
    // The last value asked of a label or the bar is the one shown: each write, direct or animated, ends
    // the chains started before it on that widget.
    std::uint64_t _supersede(const QObject* target);
    bool _superseded(const QObject* target, std::uint64_t write) const;

    std::shared_ptr<UiRoad> _ui = std::make_shared<UiRoad>(this);
    bool _busy = false;
    bool _scan_done = false; // a scan has finished: a clean's bar weighs the rows by what it measured
    Sizes _sizes;
    ByKey<QCheckBox> _check_vars;
    GlyphApi _glyphs;
    std::map<std::string, std::optional<QImage>, std::less<>> _cat_base;
    std::optional<QImage> _trash_base;
    std::map<std::string, QPixmap, std::less<>> _row_imgs;
    std::optional<QPixmap> _total_img;
    std::map<std::string, const char*, std::less<>> _row_tints; // the colour each row's glyph was tinted in
    const char* _total_tint = nullptr;
    qreal _pictures_dpr = 0;      // the pixel ratio the pictures above were drawn at
    QVBoxLayout* _root = nullptr; // the title bar, its line, then the content
    ui::FocusRing* _focus_ring = nullptr;
    chrome::TitleBar _title;
    chrome::DragFilter* _drag = nullptr;
    platform::NativeWindow _hwnd = 0;           // the outer frame, once the Windows fix has run
    bool _fixes_done = !platform::is_windows(); // the start-up chain of the Windows fixes has ended
    bool _fixes_on_show = false;                // the window was hidden when they were due: at its first show
    bool _screen_hooked = false;                // the native window's screen changes reach the window
    std::unique_ptr<TrayIcon> _tray_icon;
    std::function<bool()> _hand_over;
    int _off_x = 0;
    int _off_y = 0;
    bool _system_move = false; // the window system moves the window for this drag
    bool _settings_open = false;
    bool _other_open = false;
    bool _other_shown = false; // the "Tempat Lain" row shows a size, no longer "—"
    bool _startup_var = false;
    // The pause after each category of a run; only tests shorten it.
    std::chrono::milliseconds _run_pause{180};
    std::map<const QObject*, std::uint64_t> _writes; // per label or bar: how many writes were asked
    double _progress_target = 0.0;                   // the bar's last target in this run
    int _log_full = -1; // the log's height in the full window: LOG_HEIGHT and the room left below it
};
