// The main panel: building it, and the operations through which runs and check boxes change it.
#include "dustrova.h"

#include <algorithm>

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QTime>
#include <QVBoxLayout>

#include "accessible.h"
#include "appearance.h"
#include "byte_count.h"
#include "check_box.h"
#include "chrome/other_places_overlay.h"
#include "focus_ring.h"
#include "glyphs.h"
#include "log_view.h"
#include "palette.h"
#include "panel_parts.h"
#include "place_text.h"
#include "platform.h"
#include "progress_bar.h"
#include "rows.h"
#include "size_text.h"
#include "style.h"
#include "utf8_text.h"

namespace {

// Takes a double because the count-ups work in doubles, so callers cast their 64-bit sizes; whole
// byte counts stay exact up to 2^53.
QString size_text(double bytes) {
    return QString::fromStdString(junk::human_size(bytes));
}

// What a screen reader says for a size not measured yet, where the window shows "—".
const QString NOT_MEASURED = QStringLiteral("belum diukur");

// Puts `widget` in a transparent box with the given margins.
QWidget* padded(QWidget* widget, int left, int top, int right, int bottom) {
    // The layout makes `widget` a child of the box. The box itself has no parent until the caller
    // adds it to a layout, so a caller that drops the result leaks both.
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(left, top, right, bottom);
    layout->setSpacing(0);
    layout->addWidget(widget);
    return box;
}

} // namespace

// The order matters here. The decoded pictures must be in _cat_base and _trash_base before the
// rows are built, because a row chooses between picture and dot at that moment. The focus ring
// must exist before the builders call track on it, the other places need the button that
// _build_content may create, and the tab order needs the finished widgets.
void Dustrova::_build_ui() {
    // Before the first widget: what a screen reader is told about the painted bar and the window.
    ui::install_accessibility();
    // Pictures first: decoded once, drawn at the window's pixel ratio.
    const qreal dpr = devicePixelRatioF();
    // Kept so that _redraw_pictures can tell whether the window has moved to a screen of another
    // scale.
    _pictures_dpr = dpr;
    img_broom = _glyphs.make(BROOM_B64, 22, dpr);
    img_broom_btn = _glyphs.make(BROOM_B64, 20, dpr);
    img_magnifier = _glyphs.make(MAGNIFIER_B64, 19, dpr);
    // A glyph name that is not found leaves no entry, and a picture that fails to decode leaves an
    // empty one. _build_row treats both alike and shows a dot.
    for (const junk::Row& row : junk::rows())
        if (const std::string_view* glyph = glyph_named(row.glyph))
            _cat_base.insert_or_assign(std::string(row.key), _glyphs.decode(*glyph));
    _trash_base = _glyphs.decode(GLYPH_TRASH);

    setStyleSheet(ui::style_sheet());
    _focus_ring = new ui::FocusRing(this);
    _focus_ring->set_cues_always(platform::keyboard_cues_always());
    _root = new QVBoxLayout(this);
    _root->setContentsMargins(0, 0, 0, 0);
    _root->setSpacing(0);
    _build_title_bar();
    _root->addWidget(_build_content());
    _build_other_places();
    _set_tab_order();
    // The window opens on its main action: Enter scans. Given as the window's activation gives it, so its
    // ring waits for the keyboard, as Windows shows focus cues only once the keyboard is used.
    scan_btn->setFocus(Qt::ActiveWindowFocusReason);
}

void Dustrova::_set_tab_order() {
    // Reading order: the caption buttons at the top right, the rows, the two actions, then the log.
    std::vector<QWidget*> order{settings_btn, min_btn, close_btn};
    // The same test as in _build_content, which has already made a box for each row that passes
    // it, so at() finds its key. Rows on the other card are left out, as the overlay keeps its own
    // focus chain.
    for (const junk::Row& row : junk::rows())
        if (row.card == junk::RowCard::summary && !row.shown_only)
            order.push_back(_check_vars.at(std::string(row.key)));
    if (other_btn != nullptr)
        order.push_back(other_btn);
    order.insert(order.end(), {scan_btn, clean_btn, log});
    // Each call places one widget right after its predecessor, so the pairs must be linked from
    // front to back: for a, b, c first a to b, then b to c.
    for (std::size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

QWidget* Dustrova::_build_content() {
    using namespace ui;
    const qreal dpr = devicePixelRatioF();
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(0);

    // Summary card: header, one row per category, divider, total.
    auto* card = make_card();
    auto* in_card = new QVBoxLayout(card);
    in_card->setContentsMargins(18, 16, 18, 16);
    in_card->setSpacing(0);
    in_card->addWidget(make_label(QStringLiteral("RINGKASAN SAMPAH"), FONT_UI, 12, TEXT_MUTED));
    in_card->addSpacing(8);

    // The summary card keeps its own rows; the other places are one row more that opens their card.
    bool others = false;
    // _build_other_places tests for exactly the opposite, so each row is built once, on one card
    // or the other. A shown-only row goes to the other card even when its own card is the summary.
    for (const junk::Row& item : junk::rows()) {
        if (item.card == junk::RowCard::summary && !item.shown_only)
            _build_row(item, in_card, false);
        else
            others = true;
    }
    if (others)
        in_card->addWidget(_build_other_row());
    in_card->addSpacing(12);
    in_card->addWidget(make_divider());
    in_card->addSpacing(12);

    auto* total_row = new QHBoxLayout;
    total_row->setContentsMargins(0, 0, 0, 0);
    total_row->setSpacing(0);
    // total_icon is created in this branch alone, and _update_total and _redraw_pictures check it
    // for null before touching it. The label and its tint are kept even when the first tinting
    // fails, so a later change of colour or scale can still fill it. The emoji below is a plain
    // label that does not change colour.
    if (_trash_base) {
        total_icon = new QLabel;
        total_icon->setFixedWidth(24);
        total_icon->setAlignment(Qt::AlignCenter);
        _total_tint = EMPTY;
        if (auto img = _glyphs.tint(_trash_base, EMPTY, 22, dpr)) {
            _total_img = *img;
            total_icon->setPixmap(*img);
        }
        total_row->addWidget(total_icon);
    } else {
        total_row->addWidget(make_label(QStringLiteral("🗑"), FONT_EMOJI, 16, TEXT));
    }
    total_row->addSpacing(8);
    total_row->addWidget(make_label(QStringLiteral("Total Sampah:"), FONT_UI, 16, TEXT_BRIGHT, true));
    total_row->addStretch(1);
    // The dash stands for "not measured". A screen reader gets the same in words through the
    // description, until _update_total replaces both.
    total_value = make_label(QStringLiteral("—"), FONT_MONO, 17, EMPTY, true);
    total_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    total_value->setAccessibleName(QStringLiteral("Total sampah"));
    total_value->setAccessibleDescription(NOT_MEASURED);
    total_row->addWidget(total_value);
    in_card->addLayout(total_row);
    column->addWidget(card);

    // Status line; kept one line high while empty so nothing below jumps.
    status_label = make_label(QString(), FONT_UI, 12, TEXT_MUTED);
    status_label->setMinimumHeight(status_label->fontMetrics().height());
    status_label->setAccessibleName(QStringLiteral("Status"));
    column->addWidget(padded(status_label, 2, 6, 2, 2));

    progress = new ProgressBar;
    progress->setAccessibleName(QStringLiteral("Kemajuan"));
    column->addWidget(padded(progress, 2, 0, 2, 14));

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(14);
    scan_btn = make_action_button(QStringLiteral("SCAN"));
    clean_btn = make_action_button(QStringLiteral("BERSIHKAN"));
    if (img_magnifier) {
        scan_btn->setIcon(QIcon(*img_magnifier));
        scan_btn->setIconSize(QSize(19, 19));
    }
    if (img_broom_btn) {
        clean_btn->setIcon(QIcon(*img_broom_btn));
        clean_btn->setIconSize(QSize(20, 20));
    }
    _focus_ring->track(scan_btn, 3, 10);
    _focus_ring->track(clean_btn, 3, 10);
    connect(scan_btn, &QPushButton::clicked, this, &Dustrova::start_scan);
    connect(clean_btn, &QPushButton::clicked, this, &Dustrova::start_clean);
    // Equal stretch factors share the spare width evenly between the two buttons, whatever the
    // lengths of their captions.
    buttons->addWidget(scan_btn, 1);
    buttons->addWidget(clean_btn, 1);
    column->addLayout(buttons);
    column->addSpacing(16);

    auto* activity = new QHBoxLayout;
    activity->setContentsMargins(0, 0, 0, 0);
    activity->addWidget(make_label(QStringLiteral("AKTIVITAS"), FONT_UI, 12, TEXT_MUTED));
    activity->addStretch(1);
    last_scan_label = make_label(QStringLiteral("Belum ada scan"), FONT_UI, 12, TEXT_MUTED);
    activity->addWidget(last_scan_label);
    column->addLayout(activity);
    column->addSpacing(8);

    log = new LogView;
    log->setFixedHeight(LOG_HEIGHT);
    log->setAccessibleName(QStringLiteral("Log aktivitas"));
    log->add_line(QStringLiteral("Tekan SCAN untuk memulai."), LOG_CYAN);
    _focus_ring->track(log, 2, 12);
    column->addWidget(log);
    // Room below the log, until the window is first placed and the log takes it.
    column->addStretch(1);
    return content;
}

// Builds one row from left to right (box, icon or dot, name, size) and files its widgets in maps
// under the row's key, through which _update_value, _describe_row and _redraw_pictures find them
// later. `described` is true for rows on the other card, which also get a text and perhaps a
// button underneath.
void Dustrova::_build_row(const junk::Row& item, QVBoxLayout* into, bool described) {
    using namespace ui;
    const std::string key(item.key);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 3, 0, 3);
    row->setSpacing(0);

    if (item.shown_only) {
        // Nothing to check: Dustrova never empties it. The place of the box stays, so the rows line up.
        row->addSpacing(CheckBox().sizeHint().width());
    } else {
        auto* check = new CheckBox;
        // Set before the signal is connected, so the starting state does not count as a toggle.
        // Otherwise _on_check would run for a half-built row and store a size of 0 for a place
        // nobody has measured.
        check->setChecked(item.checked_at_start);
        _focus_ring->track(check, 3, 4, check->box_area());
        // The lambda holds its own copy of the key, so the view passed to _on_check stays valid
        // for the length of the call.
        connect(check, &QCheckBox::toggled, this, [this, key] { _on_check(key); });
        _check_vars.insert_or_assign(key, check);
        row->addWidget(check);
    }
    row->addSpacing(10);

    QLabel* icon = nullptr;
    if (auto base = _cat_base.find(key); base != _cat_base.end() && base->second) {
        // A decoded silhouette gets its label even when this first tint fails.
        icon = new QLabel;
        // Noted before the tinting is tried, so _redraw_pictures knows the wanted colour even if
        // no picture could be made now.
        _row_tints.insert_or_assign(key, EMPTY);
        if (auto img = _glyphs.tint(base->second, EMPTY, 17, devicePixelRatioF())) {
            _row_imgs.insert_or_assign(key, *img);
            icon->setPixmap(*img);
        }
        icon_labels.insert_or_assign(key, icon);
    } else {
        // A row is filed in icon_labels or in dot_labels, not in both; _update_value relies on
        // this to decide whether to tint a picture or colour a text.
        QFont dot_font = QApplication::font();
        dot_font.setPixelSize(12);
        icon = new QLabel(QStringLiteral("●"));
        icon->setFont(dot_font);
        set_text_colour(icon, DOT_INIT);
        dot_labels.insert_or_assign(key, icon);
    }
    // The same width for picture and dot, so the names start at one position in every row.
    icon->setFixedWidth(20);
    icon->setAlignment(Qt::AlignCenter);
    row->addWidget(icon);
    row->addSpacing(11);

    auto* name = make_label(text_of(item.label), FONT_UI, 15, TEXT);
    name->setToolTip(place_tooltip(junk::outcome_at_start(item)));
    name_labels.insert_or_assign(key, name);
    // The name takes the spare width, which pushes the sizes to the right edge.
    row->addWidget(name, 1);

    auto* value = make_label(QStringLiteral("—"), FONT_MONO, 14, TEXT_MUTED);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    value_labels.insert_or_assign(key, value);
    row->addWidget(value);
    into->addLayout(row);

    if (described) {
        // Under the name: what the place holds and why emptying it is safe, read before it is checked.
        auto* about = new QVBoxLayout;
        // Lines the text up with the name above it: the box, the gap of 10, the icon's 20 and the
        // gap of 11. With a box 18 wide the indent is 59. A change to the spacing of the row has
        // to be repeated here and in _build_other_row.
        about->setContentsMargins(CheckBox().sizeHint().width() + 10 + 20 + 11, 0, 0, 0);
        about->setSpacing(6);
        auto* line = make_label(text_of(item.description), FONT_UI, 12, TEXT_MUTED);
        line->setWordWrap(true);
        description_labels.insert_or_assign(key, line);
        about->addWidget(line);
        // A shown-only row has no box, so this button is its one control. It leads to
        // open_windows_cleanup, and it is filed by key so that _build_other_places can add it to
        // the overlay's focus chain.
        if (item.shown_only) {
            auto* button = chrome::make_card_link_button(QStringLiteral("Hapus lewat Pengaturan Windows"));
            button->setAccessibleName(QStringLiteral("Hapus %1 lewat Pengaturan Windows").arg(text_of(item.label)));
            _focus_ring->track(button, 3, 6);
            connect(button, &QPushButton::clicked, this, &Dustrova::open_windows_cleanup);
            cleanup_buttons.insert_or_assign(key, button);
            about->addWidget(button, 0, Qt::AlignLeft);
        }
        into->addLayout(about);
    }
    // Comes last because it looks up the name and value labels filed above. With no size stored
    // yet, it announces the row as not measured.
    _describe_row(key);
}

QWidget* Dustrova::_build_other_row() {
    using namespace ui;
    // A row like the others, without a box of its own: the whole row is the button that opens the card.
    other_btn = new QPushButton;
    other_btn->setObjectName(QStringLiteral("other_row"));
    other_btn->setCursor(Qt::PointingHandCursor);
    // The row can be reached with Tab, but a mouse click does not move the focus to it.
    other_btn->setFocusPolicy(Qt::TabFocus);
    other_btn->setStyleSheet(QStringLiteral("#other_row { background: transparent; border: none; border-radius: 6px;"
                                            " outline: none; } #other_row:hover { background: %1; }")
                                 .arg(QLatin1StringView(CTRL_HOVER)));
    other_btn->setAccessibleName(QStringLiteral("Tempat Lain"));
    other_btn->setAccessibleDescription(NOT_MEASURED);
    auto* row = new QHBoxLayout(other_btn);
    row->setContentsMargins(0, 3, 0, 3);
    row->setSpacing(0);
    // The same indent as in the rows above: box, gap, icon and gap, here left empty.
    row->addSpacing(CheckBox().sizeHint().width() + 10 + 20 + 11);
    auto* name = make_label(QStringLiteral("Tempat Lain"), FONT_UI, 15, TEXT);
    row->addWidget(name);
    row->addSpacing(6);
    row->addWidget(make_label(QStringLiteral("›"), FONT_UI, 15, TEXT_MUTED));
    row->addStretch(1);
    other_value = make_label(QStringLiteral("—"), FONT_MONO, 14, TEXT_MUTED);
    other_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(other_value);
    // Mouse events pass through these labels to the button, so pointing at the text or the size
    // counts as pointing at the row.
    for (QLabel* label : {name, other_value})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The pitch of the rows above it, whose box sets their height.
    other_btn->setFixedHeight(std::max(row->sizeHint().height(), CheckBox().sizeHint().height() + 6));
    _focus_ring->track(other_btn, 2, 6);
    connect(other_btn, &QPushButton::clicked, this, &Dustrova::toggle_other_places);
    return other_btn;
}

// Without a "Tempat Lain" row there is nothing to open, so no overlay is made and other_overlay is
// not set here.
void Dustrova::_build_other_places() {
    if (other_btn == nullptr)
        return;
    other_overlay = new chrome::OtherPlacesOverlay(this);
    // The row's button and the overlay's request to close share one slot, which therefore has to
    // work out for itself whether to open or to close.
    connect(other_overlay, &chrome::OtherPlacesOverlay::close_requested, this, &Dustrova::toggle_other_places);
    _focus_ring->track(other_overlay->close_button(), -1, 6);
    _focus_ring->track(other_overlay->done_button(), 3, 8);
    for (const junk::Row& item : junk::rows()) {
        if (item.card == junk::RowCard::summary && !item.shown_only)
            continue;
        _build_row(item, other_overlay->rows(), true);
        // Each row adds one widget to the chain: its box if it can be checked, its cleanup button
        // if it is shown only. The chain follows the order of junk::rows().
        if (const auto check = _check_vars.find(item.key); check != _check_vars.end())
            other_overlay->add_to_focus_chain(check->second);
        if (const auto button = cleanup_buttons.find(item.key); button != cleanup_buttons.end())
            other_overlay->add_to_focus_chain(button->second);
    }
}

// The one place that stores a row's size and brings its display into line: icon or dot, name,
// number, spoken description and, for a row of the other card, that card's sum. The total of the
// summary card is not touched; callers update it through _update_total.
void Dustrova::_update_value(std::string_view key, std::int64_t size, bool animate) {
    _sizes.insert_or_assign(std::string(key), size);
    const auto check = _check_vars.find(key);
    // A row without a box counts as checked, so a shown-only row keeps its full colours instead of
    // being dimmed.
    const bool checked = check == _check_vars.end() || check->second->isChecked();

    // An unchecked row is dimmed but still shows its size, which stays in _sizes, so checking it
    // again restores the colours without a new scan.
    ui::Tier colours{ui::DIM, ui::DIM};
    const char* name_colour = ui::TEXT_MUTED;
    if (checked) {
        colours = ui::_tier(size);
        name_colour = ui::TEXT;
    }

    const auto base = _cat_base.find(key);
    const auto glyph_label = icon_labels.find(key);
    if (base != _cat_base.end() && base->second && glyph_label != icon_labels.end()) {
        // A failed tint leaves the label with the image it had.
        _row_tints.insert_or_assign(std::string(key), colours.icon);
        if (auto img = _glyphs.tint(base->second, colours.icon, 17, devicePixelRatioF())) {
            _row_imgs.insert_or_assign(std::string(key), *img);
            glyph_label->second->setPixmap(*img);
        }
    } else if (auto dot = dot_labels.find(key); dot != dot_labels.end()) {
        ui::set_text_colour(dot->second, colours.icon);
    }

    if (auto name = name_labels.find(key); name != name_labels.end())
        ui::set_text_colour(name->second, name_colour);

    if (const auto value = value_labels.find(key); value != value_labels.end()) {
        // Counting up is kept for checked rows with something to show. A size of 0 or an unchecked
        // row gets its final text at once.
        if (animate && checked && size > 0) {
            _animate_number(value->second, 0, static_cast<double>(size), colours.value, 260);
        } else {
            _supersede(value->second);
            value->second->setText(size_text(static_cast<double>(size)));
            ui::set_text_colour(value->second, colours.value);
        }
    }
    // Has to follow the change of the number, because _describe_row reads the label's text to
    // learn whether a size is on show.
    _describe_row(key);
    if (const junk::Row* row = junk::row_of(key); row != nullptr && row->card == junk::RowCard::other) {
        // Stays set from the first size of that card onwards; until then _update_other_total
        // leaves the dash in place.
        _other_shown = true;
        // At once: a scan's closing counts it up with the total, rather than once per row of its card.
        _update_other_total(false);
    }
}

// Sums the stored sizes of the checked rows on the other card. With 300 and 200 checked and 50
// unchecked it gives 500. A shown-only row has no box and is left out, even though its size is
// displayed.
std::int64_t Dustrova::_other_total() const {
    std::int64_t total = 0;
    for (const auto& [key, size] : _sizes) {
        const junk::Row* row = junk::row_of(key);
        const auto check = _check_vars.find(key);
        if (row != nullptr && row->card == junk::RowCard::other && check != _check_vars.end() &&
            check->second->isChecked())
            total = junk::add_saturated(total, size);
    }
    return total;
}

void Dustrova::_update_other_total(bool animate) {
    if (other_value == nullptr || !_other_shown)
        return;
    const std::int64_t total = _other_total();
    const ui::Tier colours = ui::_tier(total);
    // The description gets the final sum straight away, whether or not the visible number counts
    // up to it.
    other_btn->setAccessibleDescription(size_text(static_cast<double>(total)));
    if (animate && total > 0) {
        _animate_number(other_value, 0, static_cast<double>(total), colours.value, 260);
    } else {
        _supersede(other_value);
        other_value->setText(size_text(static_cast<double>(total)));
        ui::set_text_colour(other_value, colours.value);
    }
}

void Dustrova::_describe_row(std::string_view key) {
    // A screen reader says the box's name, then the state it reads from the box itself, then this
    // description: the final size, never a frame of a count-up.
    const auto check = _check_vars.find(key);
    const auto name = name_labels.find(key);
    const auto value = value_labels.find(key);
    const auto size = _sizes.find(key);
    if (name == name_labels.end())
        return;
    // The text on the label decides, together with a stored size, whether a size is announced. The
    // dash must be the same character that _build_row puts there, or an unmeasured row would no
    // longer be recognised.
    const bool shown = value != value_labels.end() && value->second->text() != QStringLiteral("—");
    if (check == _check_vars.end()) {
        // A row without a box (shown only): its size is what a screen reader is told of it.
        if (value != value_labels.end()) {
            value->second->setAccessibleName(name->second->text());
            value->second->setAccessibleDescription(
                shown && size != _sizes.end() ? size_text(static_cast<double>(size->second)) : NOT_MEASURED);
        }
        return;
    }
    // The box carries the row's name and size, because it is what takes the keyboard focus; the
    // labels beside it do not.
    check->second->setAccessibleName(name->second->text());
    check->second->setAccessibleDescription(shown && size != _sizes.end() ? size_text(static_cast<double>(size->second))
                                                                          : NOT_MEASURED);
}

void Dustrova::_refresh_row(std::string_view key) {
    const auto it = _sizes.find(key);
    // Applies the current state of the box to the size already known. A key with no stored size
    // counts as 0, and _update_value stores and shows that 0 in place of the dash.
    _update_value(key, it == _sizes.end() ? 0 : it->second, false);
}

// Sums the checked rows of both cards, so the figure includes what _other_total gives for the
// other card. Rows without a box do not count.
std::int64_t Dustrova::_checked_total() const {
    std::int64_t total = 0;
    for (const auto& [key, size] : _sizes) {
        const auto check = _check_vars.find(key);
        if (check != _check_vars.end() && check->second->isChecked())
            total = junk::add_saturated(total, size);
    }
    return total;
}

// Works from stored sizes, so toggling a box measures nothing again. With 300 and 200 checked,
// clearing the second dims its row, which still reads 200, and the total drops to 300. Nothing
// counts up here, so the numbers answer the click at once.
void Dustrova::_on_check(std::string_view key) {
    _refresh_row(key); // the "Tempat Lain" row follows a box of its card there
    _update_total(_checked_total(), false);
}

void Dustrova::_update_total(std::int64_t total, bool animate) {
    // The total knows two colours, one for nothing and one for anything above it, whereas the rows
    // take theirs from ui::_tier.
    const char* colour = total > 0 ? ui::RED : ui::EMPTY;
    if (total_icon != nullptr && _trash_base) {
        // Recorded even if the tinting below fails; the label then keeps its old picture until the
        // next update or redraw.
        _total_tint = colour;
        if (auto img = _glyphs.tint(_trash_base, colour, 22, devicePixelRatioF())) {
            _total_img = *img;
            total_icon->setPixmap(*img);
        }
    }
    if (total_value == nullptr)
        return;
    total_value->setAccessibleDescription(size_text(static_cast<double>(total)));
    // Unlike in the rows, a total of 0 also goes through the animation when one is asked for.
    if (animate) {
        _animate_number(total_value, 0, static_cast<double>(total), colour, 420);
    } else {
        _supersede(total_value);
        total_value->setText(size_text(static_cast<double>(total)));
        ui::set_text_colour(total_value, colour);
    }
}

void Dustrova::_set_status(const QString& text, const char* colour) {
    if (status_label == nullptr)
        return;
    status_label->setText(text);
    // The accessible name is fixed as "Status", so the message itself has to reach a screen reader
    // through the description.
    status_label->setAccessibleDescription(text);
    // A null colour means the usual muted one.
    ui::set_text_colour(status_label, colour != nullptr ? colour : ui::TEXT_MUTED);
}

void Dustrova::_log_line(const QString& text, const char* colour) {
    if (log != nullptr)
        log->add_line(text, colour);
}

// The note goes to the log in either case. A refusal also takes the status line, where it stays
// until the next call to _set_status.
void Dustrova::note_start(const QString& text, bool refuses) {
    _log_line(text, ui::ORANGE);
    if (refuses)
        _set_status(text, ui::ORANGE);
}

void Dustrova::_clear_log() {
    if (log != nullptr)
        log->clear_lines();
}

void Dustrova::_set_last_scan() {
    if (last_scan_label != nullptr)
        last_scan_label->setText(QStringLiteral("Scan terakhir ") + QTime::currentTime().toString(u"HH:mm:ss"));
}

void Dustrova::_set_progress(double value) {
    if (progress == nullptr)
        return;
    _supersede(progress);
    // Target and displayed value are set together, so they agree after a direct jump.
    _progress_target = value;
    progress->set_value(value);
}

// Makes the pictures again from their sources and puts them back on the widgets, using the colours
// last recorded in _row_tints and _total_tint. Sizes and boxes are not consulted, so the display
// keeps its state.
void Dustrova::_redraw_pictures() {
    // On a monitor of another scale the pictures are drawn again for its pixels rather than stretched.
    const qreal dpr = devicePixelRatioF();
    if (dpr == _pictures_dpr)
        return;
    _pictures_dpr = dpr;
    // Pictures that could not be made earlier are not tried again. If making one fails now, its
    // optional becomes empty and the checks below leave the old picture on the widget.
    if (img_broom)
        img_broom = _glyphs.make(BROOM_B64, 22, dpr);
    if (img_broom_btn)
        img_broom_btn = _glyphs.make(BROOM_B64, 20, dpr);
    if (img_magnifier)
        img_magnifier = _glyphs.make(MAGNIFIER_B64, 19, dpr);
    if (img_broom && _title.logo != nullptr)
        _title.logo->setPixmap(*img_broom);
    // The icon sizes set in _build_content still hold, as Qt counts them in device-independent
    // pixels.
    if (img_magnifier)
        scan_btn->setIcon(QIcon(*img_magnifier));
    if (img_broom_btn)
        clean_btn->setIcon(QIcon(*img_broom_btn));
    // Covers the rows of both cards. An entry exists only for a row whose picture was decoded, so
    // base->second holds an image here; rows with a dot are text, which Qt scales itself.
    for (const auto& [key, colour] : _row_tints) {
        const auto base = _cat_base.find(key);
        const auto label = icon_labels.find(key);
        if (base == _cat_base.end() || label == icon_labels.end())
            continue;
        if (auto img = _glyphs.tint(base->second, colour, 17, dpr)) {
            _row_imgs.insert_or_assign(key, *img);
            label->second->setPixmap(*img);
        }
    }
    if (total_icon != nullptr && _total_tint != nullptr) {
        if (auto img = _glyphs.tint(_trash_base, _total_tint, 22, dpr)) {
            _total_img = *img;
            total_icon->setPixmap(*img);
        }
    }
}
