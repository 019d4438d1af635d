#include "settings_overlay.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "appearance.h"
#include "caption_button.h"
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

SettingsOverlay::SettingsOverlay(bool startup_on, QWidget* parent)
    : CardOverlay("settings", QStringLiteral("Pengaturan"), QStringLiteral("Tutup pengaturan"), parent) {
    QVBoxLayout* column = body();
    _startup = new CardCheckBox(QStringLiteral("Jalankan saat Windows mulai"), card());
    _startup->setChecked(startup_on);
    add_spaced(column, _startup, {24, 4, 24, 10});

    add_spaced(column,
               make_note(card(),
                         QStringLiteral("Tombol minimize ( — ) menyembunyikan aplikasi\n"
                                        "ke system tray (ikon dekat jam)."),
                         12),
               {24, 0, 24, 12});
    add_spaced(column,
               make_note(card(),
                         QStringLiteral("Recycle Bin tidak dicentang otomatis demi keamanan.\n"
                                        "Gunakan dengan risiko sendiri — file yang dihapus tidak\n"
                                        "bisa dikembalikan."),
                         12),
               {24, 0, 24, 12});
    add_spaced(column, make_note(card(), QStringLiteral("Dustrova v1.0  ·  Smart Windows Cleaner"), 11),
               {24, 0, 24, 8});
    end_body();

    connect(_startup, &QCheckBox::toggled, this, &SettingsOverlay::startup_toggled);
}

QList<QWidget*> SettingsOverlay::focus_chain() const {
    return {close_button(), _startup, done_button()};
}

} // namespace chrome
