#pragma once

#include <optional>

#include <QList>
#include <QPixmap>

#include "caption_button.h"

class QFrame;
class QHBoxLayout;
class QLabel;
class QWidget;

namespace chrome {

// The widgets of the title bar; the window adds the caption buttons to `buttons` and binds the drag.
struct TitleBar {
    QWidget* bar = nullptr;
    QWidget* left_group = nullptr;
    QLabel* logo = nullptr;
    QLabel* brand = nullptr;
    QLabel* subtitle = nullptr;
    QWidget* right_group = nullptr;
    QHBoxLayout* buttons = nullptr;
    QFrame* line = nullptr;

    // What the window may be dragged by: the bar, the left group, the logo, the brand and the subtitle.
    QList<QWidget*> drag_handles() const;
};

// Builds the bar and the line under it as children of `parent`; the logo shows `logo`, or "🧹" without it.
TitleBar build_title_bar(QWidget* parent, const std::optional<QPixmap>& logo);

// A caption button 44 × 30 with the MDL2 glyph at 12; red hover when `danger`.
CaptionButton* make_caption_button(QWidget* parent, CaptionGlyph glyph, bool danger);

} // namespace chrome
