#pragma once

#include <thread>

#include <QColor>
#include <QFont>
#include <QString>

class QWidget;

namespace ui {

// Fusion with a dark palette, and fallbacks for the Windows font families where they are missing.
// Call once, after the application object exists and before the first window.
void set_dark_appearance();
void install_font_fallbacks();

// Reads the system's font configuration (fontconfig: its rules and font lists, most of the fonts' cost
// at start) on a thread of its own while the toolkit connects to the display; the font database Qt
// builds at its first font then finds it read. Join it before the first window is built. Off Linux,
// and where the toolkit does not use fontconfig, it does nothing.
class FontConfigurationLoad final {
public:
    FontConfigurationLoad();
    ~FontConfigurationLoad() { join(); }
    FontConfigurationLoad(const FontConfigurationLoad&) = delete;
    FontConfigurationLoad& operator=(const FontConfigurationLoad&) = delete;
    void join();

private:
    std::thread _thread;
};

// A font of one of the FONT_* families; sizes are in pixels so the layout adds up the same everywhere.
QFont font(const char* family, int pixel_size, bool bold = false);

QColor colour(const char* hex);

// Text colour of a label or other widget, carried by its palette so it never re-polishes.
void set_text_colour(QWidget* widget, const char* hex);
QString text_colour(const QWidget* widget);

} // namespace ui
