/*
 * Creates the panel's widgets and ties them to the style sheet through object names, which must
 * match its # selectors or the rules do not apply. Labels get their colour directly instead. A
 * given parent owns the new widget; without one, the caller has to place or delete it.
 */
#include "panel_parts.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "appearance.h"
#include "palette.h"
#include "style.h"

namespace ui {

QLabel* make_label(const QString& text, const char* family, int pixel_size, const char* colour_hex, bool bold,
                   QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(font(family, pixel_size, bold));
    // Stops Qt from detecting markup, so characters such as < in the text show as they are.
    label->setTextFormat(Qt::PlainText);
    set_text_colour(label, colour_hex);
    return label;
}

QFrame* make_card(QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setObjectName(QLatin1String(CARD_NAME));
    return card;
}

QFrame* make_divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setObjectName(QLatin1String(DIVIDER_NAME));
    line->setFixedHeight(1);
    return line;
}

QPushButton* make_action_button(const QString& caption, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(ACTION_NAME));
    button->setFont(font(FONT_UI, 15, true));
    button->setFixedHeight(46);
    button->setCursor(Qt::PointingHandCursor);
    // Reachable with Tab, while a mouse click leaves the focus where it was.
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

} // namespace ui
