#pragma once

// For start-up benchmarks: the process ends the moment its first window has been painted and the
// display holds that frame, so a timer around the whole process measures when the window appears.
// The program and the benchmark's reference window both use this, so both are timed to the same point.

namespace ui {

// The variable that asks for it; any value.
inline constexpr char QUIT_ON_FIRST_FRAME_VARIABLE[] = "DUSTROVA_BENCH_QUIT_ON_SHOW";

bool quit_on_first_frame_asked();

// Watches every window of the application; call once the application object exists.
void quit_on_first_frame();

} // namespace ui
