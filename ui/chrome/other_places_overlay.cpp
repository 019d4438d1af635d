#include "other_places_overlay.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "appearance.h"
#include "caption_button.h"
#include "chrome_style.h"
#include "palette.h"

namespace chrome {

OtherPlacesOverlay::OtherPlacesOverlay(QWidget* parent) : QFrame(parent) {
    // The settings card's frame, header and closing button, so the two cards read as one kind.
    style_frame(this, "other_overlay", ui::BG);
    hide();

    _card = new QFrame(this);
    style_frame(_card, "other_card", ui::CARD, ui::CARD_BORDER, 14);
    // As wide as the summary card, so a row's line of what it holds wraps at the same place at every scale.
    _card->setFixedWidth(CARD_WIDTH);
    auto* centre = new QVBoxLayout(this);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addWidget(_card, 0, Qt::AlignCenter);

    auto* column = new QVBoxLayout(_card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(22, 20, 22, 10);
    auto* title = new QLabel(QStringLiteral("Tempat Lain"), _card);
    title->setFont(ui::font(ui::FONT_UI, 18, true));
    ui::set_text_colour(title, ui::TEXT_BRIGHT);
    header->addWidget(title);
    header->addStretch(1);
    _close = new CaptionButton(CaptionGlyph::cross, ui::font(ui::FONT_MDL2, 12), ui::colour(ui::CTRL_ICON),
                               ui::colour(ui::CLOSE_HOVER), QSize(34, 30), _card);
    // Not "Tutup" alone: that is the window's own close button and the card's "Tutup" button.
    _close->setAccessibleName(QStringLiteral("Tutup tempat lain"));
    header->addWidget(_close);
    column->addLayout(header);

    _rows = new QVBoxLayout;
    _rows->setContentsMargins(24, 2, 24, 8);
    _rows->setSpacing(8);
    column->addLayout(_rows);

    _done = new QPushButton(QStringLiteral("Tutup"), _card);
    _done->setObjectName(QStringLiteral("other_done"));
    _done->setFixedSize(160, 40);
    _done->setFont(ui::font(ui::FONT_UI, 14, true));
    _done->setCursor(Qt::PointingHandCursor);
    _done->setFocusPolicy(Qt::TabFocus);
    _done->setStyleSheet(
        QStringLiteral("#other_done { background: %1; color: %2; border: none; border-radius: 8px;"
                       " outline: none; } #other_done:hover { background: %3; }")
            .arg(QLatin1StringView(ui::CYAN), QLatin1StringView(ui::CYAN_DARK), QLatin1StringView(ui::CYAN_HOVER)));
    auto* done_row = new QHBoxLayout;
    done_row->setContentsMargins(24, 6, 24, 20);
    done_row->addWidget(_done, 0, Qt::AlignHCenter);
    column->addLayout(done_row);

    connect(_close, &QAbstractButton::clicked, this, &OtherPlacesOverlay::close_requested);
    connect(_done, &QAbstractButton::clicked, this, &OtherPlacesOverlay::close_requested);
}

QList<QWidget*> OtherPlacesOverlay::focus_chain() const {
    QList<QWidget*> chain{_close};
    chain.append(_controls);
    chain.append(_done);
    return chain;
}

QPushButton* make_card_link_button(const QString& caption, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QStringLiteral("card_link"));
    button->setFont(ui::font(ui::FONT_UI, 12, true));
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::TabFocus);
    button->setFixedHeight(28);
    button->setStyleSheet(
        QStringLiteral("#card_link { background: transparent; color: %1; border: 1px solid %1; border-radius: 6px;"
                       " padding: 0 12px; outline: none; } #card_link:hover { color: %2; border-color: %2; }")
            .arg(QLatin1StringView(ui::CYAN), QLatin1StringView(ui::CYAN_HOVER)));
    return button;
}

} // namespace chrome
