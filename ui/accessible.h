#pragma once

namespace ui {

// What a screen reader is told about the window's own widgets, which Qt has no interface for: the
// painted bar as a progress bar with its value from 0 to 1, and the frameless top level as a window.
// Installed once, before the first widget is asked for; later calls do nothing.
void install_accessibility();

} // namespace ui
