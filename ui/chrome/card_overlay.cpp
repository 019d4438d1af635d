#include "card_overlay.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "appearance.h"
#include "caption_button.h"
#include "chrome_style.h"
#include "palette.h"

namespace chrome {

CardOverlay::CardOverlay(const char* name, const QString& title, const QString& close_name, QWidget* parent)
    : QFrame(parent) {
    const QString prefix = QString::fromLatin1(name);
    style_frame(this, (prefix + QStringLiteral("_overlay")).toLatin1().constData(), ui::BG);
    hide();

    _card = new QFrame(this);
    style_frame(_card, (prefix + QStringLiteral("_card")).toLatin1().constData(), ui::CARD, ui::CARD_BORDER, 14);
    auto* centre = new QVBoxLayout(this);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addWidget(_card, 0, Qt::AlignCenter);

    auto* column = new QVBoxLayout(_card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(22, 20, 22, 10);
    auto* heading = new QLabel(title, _card);
    heading->setFont(ui::font(ui::FONT_UI, 18, true));
    ui::set_text_colour(heading, ui::TEXT_BRIGHT);
    header->addWidget(heading);
    header->addStretch(1);
    _close = new CaptionButton(CaptionGlyph::cross, ui::font(ui::FONT_MDL2, 12), ui::colour(ui::CTRL_ICON),
                               ui::colour(ui::CLOSE_HOVER), QSize(34, 30), _card);
    _close->setAccessibleName(close_name);
    header->addWidget(_close);
    column->addLayout(header);

    _body = new QVBoxLayout;
    _body->setContentsMargins(0, 0, 0, 0);
    _body->setSpacing(0);
    column->addLayout(_body);

    _done_name = prefix + QStringLiteral("_done");
    connect(_close, &QAbstractButton::clicked, this, &CardOverlay::close_requested);
}

void CardOverlay::end_body() {
    if (_done != nullptr)
        return;
    _done = new QPushButton(QStringLiteral("Tutup"), _card);
    _done->setObjectName(_done_name);
    _done->setFixedSize(160, 40);
    _done->setFont(ui::font(ui::FONT_UI, 14, true));
    _done->setCursor(Qt::PointingHandCursor);
    _done->setFocusPolicy(Qt::TabFocus);
    _done->setStyleSheet(QStringLiteral("#%1 { background: %2; color: %3; border: none; border-radius: 8px;"
                                        " outline: none; } #%1:hover { background: %4; }")
                             .arg(_done_name, QLatin1StringView(ui::CYAN), QLatin1StringView(ui::CYAN_DARK),
                                  QLatin1StringView(ui::CYAN_HOVER)));
    auto* done_row = new QHBoxLayout;
    done_row->setContentsMargins(24, 6, 24, 20);
    done_row->addWidget(_done, 0, Qt::AlignHCenter);
    static_cast<QVBoxLayout*>(_card->layout())->addLayout(done_row);

    connect(_done, &QAbstractButton::clicked, this, &CardOverlay::close_requested);
}

} // namespace chrome
