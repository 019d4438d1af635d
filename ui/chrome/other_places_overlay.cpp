#include "other_places_overlay.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "appearance.h"
#include "caption_button.h"
#include "palette.h"

namespace chrome {

OtherPlacesOverlay::OtherPlacesOverlay(QWidget* parent)
    : CardOverlay("other", QStringLiteral("Tempat Lain"), QStringLiteral("Tutup tempat lain"), parent) {
    // As wide as the summary card, so a row's line of what it holds wraps at the same place at every scale.
    card()->setFixedWidth(CARD_WIDTH);
    body()->setContentsMargins(24, 2, 24, 8);
    body()->setSpacing(8);
    end_body();
}

QList<QWidget*> OtherPlacesOverlay::focus_chain() const {
    QList<QWidget*> chain{close_button()};
    chain.append(_controls);
    chain.append(done_button());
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
