#pragma once

#include <Qt>

#include "platform.h"

class QWidget;

namespace chrome {

// Frameless, and on Windows with the minimize-button hint that the taskbar button needs to minimize it.
Qt::WindowFlags frameless_flags();

// The window's native outer frame on Windows; 0 elsewhere, without creating a native window.
platform::NativeWindow outer_frame_of(QWidget* window);

// The program's icon from the icon file, through the toolkit and on Windows on `frame` too; nothing when
// the file is missing.
void apply_window_icon(QWidget* window, platform::NativeWindow frame);

} // namespace chrome
