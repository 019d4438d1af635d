#include "settings_overlay.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "appearance.h"
#include "caption_button.h"
#include "chrome_style.h"
#include "palette.h"

namespace chrome {

namespace {

constexpr int BOX = 22;
constexpr int BOX_GAP = 6;

QLabel* make_note(QWidget* parent, const QString& text, int size) {
    auto* label = new QLabel(text, parent);
    label->setFont(ui::font(ui::FONT_UI, size));
    ui::set_text_colour(label, ui::TEXT_MUTED);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// Adds `widget` to `column` inside margins of its own, the way every row of the card is spaced.
void add_spaced(QVBoxLayout* column, QWidget* widget, QMargins margins, Qt::Alignment align = Qt::AlignLeft) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(margins);
    row->addWidget(widget, 0, align);
    column->addLayout(row);
}

} // namespace

CardCheckBox::CardCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {
    setFont(ui::font(ui::FONT_UI, 14));
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

QSize CardCheckBox::sizeHint() const {
    const QFontMetrics metrics(font());
    return {BOX + BOX_GAP + metrics.horizontalAdvance(text()) + 2, std::max(BOX, metrics.height())};
}

void CardCheckBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(1, (height() - BOX) / 2 + 1, BOX - 2, BOX - 2);
    const bool hovered = underMouse();
    const QColor fill = ui::colour(hovered ? ui::CYAN_HOVER : ui::CYAN);
    if (isChecked()) {
        painter.setPen(QPen(fill, 2));
        painter.setBrush(fill);
    } else {
        painter.setPen(QPen(hovered ? fill : ui::colour(ui::CHECK_BORDER), 2));
        painter.setBrush(Qt::NoBrush);
    }
    painter.drawRoundedRect(box, 6, 6);
    if (isChecked()) {
        QPainterPath mark;
        mark.moveTo(box.left() + box.width() * 0.27, box.top() + box.height() * 0.52);
        mark.lineTo(box.left() + box.width() * 0.44, box.top() + box.height() * 0.69);
        mark.lineTo(box.left() + box.width() * 0.74, box.top() + box.height() * 0.33);
        QPen pen(ui::colour(ui::CYAN_DARK), 2.4);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(mark);
    }
    painter.setPen(ui::colour(ui::TEXT));
    painter.drawText(QRect(BOX + BOX_GAP, 0, width() - BOX - BOX_GAP, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     text());
}

SettingsOverlay::SettingsOverlay(bool startup_on, QWidget* parent) : QFrame(parent) {
    style_frame(this, "settings_overlay", ui::BG);
    hide();

    _card = new QFrame(this);
    style_frame(_card, "settings_card", ui::CARD, ui::CARD_BORDER, 14);
    auto* centre = new QVBoxLayout(this);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addWidget(_card, 0, Qt::AlignCenter);

    auto* column = new QVBoxLayout(_card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(22, 20, 22, 10);
    auto* title = new QLabel(QStringLiteral("Pengaturan"), _card);
    title->setFont(ui::font(ui::FONT_UI, 18, true));
    ui::set_text_colour(title, ui::TEXT_BRIGHT);
    header->addWidget(title);
    header->addStretch(1);
    _close = new CaptionButton(CaptionGlyph::cross, ui::font(ui::FONT_MDL2, 12), ui::colour(ui::CTRL_ICON),
                               ui::colour(ui::CLOSE_HOVER), QSize(34, 30), _card);
    // Not "Tutup" alone: that is the window's own close button and the card's "Tutup" button.
    _close->setAccessibleName(QStringLiteral("Tutup pengaturan"));
    header->addWidget(_close);
    column->addLayout(header);

    _startup = new CardCheckBox(QStringLiteral("Jalankan saat Windows mulai"), _card);
    _startup->setChecked(startup_on);
    add_spaced(column, _startup, {24, 4, 24, 10});

    add_spaced(column,
               make_note(_card,
                         QStringLiteral("Tombol minimize ( — ) menyembunyikan aplikasi\n"
                                        "ke system tray (ikon dekat jam)."),
                         12),
               {24, 0, 24, 12});
    add_spaced(column,
               make_note(_card,
                         QStringLiteral("Recycle Bin tidak dicentang otomatis demi keamanan.\n"
                                        "Gunakan dengan risiko sendiri — file yang dihapus tidak\n"
                                        "bisa dikembalikan."),
                         12),
               {24, 0, 24, 12});
    add_spaced(column, make_note(_card, QStringLiteral("Dustrova v1.0  ·  Smart Windows Cleaner"), 11), {24, 0, 24, 8});

    _done = new QPushButton(QStringLiteral("Tutup"), _card);
    _done->setObjectName(QStringLiteral("settings_done"));
    _done->setFixedSize(160, 40);
    _done->setFont(ui::font(ui::FONT_UI, 14, true));
    _done->setCursor(Qt::PointingHandCursor);
    _done->setFocusPolicy(Qt::TabFocus);
    _done->setStyleSheet(
        QStringLiteral("#settings_done { background: %1; color: %2; border: none; border-radius: 8px;"
                       " outline: none; } #settings_done:hover { background: %3; }")
            .arg(QLatin1StringView(ui::CYAN), QLatin1StringView(ui::CYAN_DARK), QLatin1StringView(ui::CYAN_HOVER)));
    add_spaced(column, _done, {24, 6, 24, 20}, Qt::AlignHCenter);

    connect(_close, &QAbstractButton::clicked, this, &SettingsOverlay::close_requested);
    connect(_done, &QAbstractButton::clicked, this, &SettingsOverlay::close_requested);
    connect(_startup, &QCheckBox::toggled, this, &SettingsOverlay::startup_toggled);
}

QList<QWidget*> SettingsOverlay::focus_chain() const {
    return {_close, _startup, _done};
}

} // namespace chrome
