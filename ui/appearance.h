#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QWidget;

namespace ui {

// Fusion with a dark palette, and fallbacks for the Windows font families where they are missing.
// Call once, after the application object exists and before the first window.
void set_dark_appearance();
void install_font_fallbacks();

// A font of one of the FONT_* families; sizes are in pixels so the layout adds up the same everywhere.
QFont font(const char* family, int pixel_size, bool bold = false);

QColor colour(const char* hex);

// Text colour of a label or other widget, carried by its palette so it never re-polishes.
void set_text_colour(QWidget* widget, const char* hex);
QString text_colour(const QWidget* widget);

} // namespace ui
