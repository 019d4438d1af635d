#pragma once

#include <QString>

class QFrame;
class QLabel;
class QPushButton;
class QWidget;

// Small builders for the main panel's pieces, each styled by name through the one style sheet.
namespace ui {

QLabel* make_label(const QString& text, const char* family, int pixel_size, const char* colour, bool bold = false,
                   QWidget* parent = nullptr);

// A rounded CARD frame with a 1-pixel CARD_BORDER border.
QFrame* make_card(QWidget* parent = nullptr);

// The 1-pixel divider inside the summary card.
QFrame* make_divider(QWidget* parent = nullptr);

// A CYAN action button, 46 pixels high.
QPushButton* make_action_button(const QString& caption, QWidget* parent = nullptr);

} // namespace ui
