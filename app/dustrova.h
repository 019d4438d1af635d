#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include "glyph_api.h"
#include "posting.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;
namespace ui {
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

    explicit Dustrova(GlyphApi glyphs = {});
    ~Dustrova() override;
    Q_DISABLE_COPY_MOVE(Dustrova)

    void start_scan();
    void start_clean();
    bool close(); // marks the window closing, then destroys it

    // Row widgets by category key, and the panel's other parts.
    template <class W>
    using ByKey = std::map<std::string, W*, std::less<>>;
    ByKey<QLabel> value_labels, name_labels, dot_labels, icon_labels;
    QLabel* total_value = nullptr;
    QLabel* total_icon = nullptr; // none when the trash picture is absent
    QLabel* status_label = nullptr;
    QLabel* last_scan_label = nullptr;
    ui::ProgressBar* progress = nullptr;
    QPushButton* scan_btn = nullptr;
    QPushButton* clean_btn = nullptr;
    ui::LogView* log = nullptr;
    std::optional<QPixmap> img_broom, img_broom_btn, img_magnifier;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    using Sizes = std::map<std::string, std::int64_t, std::less<>>;
    friend struct DustrovaProbe; // tests reach the private steps through it

    Q_INVOKABLE void _drain_posts();

    // Panel (panel.cpp)
    void _build_ui();
    QWidget* _build_content();
    void _update_value(std::string_view key, std::int64_t size, bool animate = true);
    void _refresh_row(std::string_view key);
    std::int64_t _checked_total() const;
    void _on_check(std::string_view key);
    void _update_total(std::int64_t total, bool animate = true);
    void _set_status(const QString& text, const char* colour = nullptr);
    void _log_line(const QString& text, const char* colour);
    void _clear_log();
    void _set_last_scan();
    void _set_progress(double value);

    // Runs (runs.cpp)
    static void _scan_worker(std::shared_ptr<UiRoad> road, std::chrono::milliseconds pause);
    static void _clean_worker(std::shared_ptr<UiRoad> road, std::vector<std::size_t> items,
                              std::chrono::milliseconds pause);
    void _finalize_scan(const Sizes& sizes);
    void _finalize_clean(std::int64_t freed_total);
    void _finish();

    // Animations (animations.cpp)
    void _animate_number(QLabel* label, double start, double end, const char* colour, int dur = 300, int steps = 16);
    void _animate_progress(double target, int dur = 220, int steps = 14);

    std::shared_ptr<UiRoad> _ui = std::make_shared<UiRoad>(this);
    bool _busy = false;
    Sizes _sizes;
    ByKey<QCheckBox> _check_vars;
    GlyphApi _glyphs;
    std::map<std::string, std::optional<QImage>, std::less<>> _cat_base;
    std::optional<QImage> _trash_base;
    std::map<std::string, QPixmap, std::less<>> _row_imgs;
    std::optional<QPixmap> _total_img;
    QVBoxLayout* _root = nullptr; // the title bar goes above the content here
    // The pause after each category of a run; only tests shorten it.
    std::chrono::milliseconds _run_pause{180};
};
