#pragma once

#include <QString>

class QWidget;

namespace chrome {

// Background, optional 1-pixel border and corner radius for one named frame of the chrome; text colours
// go through the palette (ui::set_text_colour) like everywhere else in the window.
void style_frame(QWidget* frame, const char* object_name, const char* background, const char* border = nullptr,
                 int radius = 0);

} // namespace chrome
