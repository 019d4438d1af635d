#pragma once

namespace console {

inline constexpr int EXIT_DONE = 0;       // every asked row that exists was measured or emptied
inline constexpr int EXIT_ROW_FAILED = 1; // a row was refused, moved, lacked rights or failed
inline constexpr int EXIT_USAGE = 2;      // a wrong command line: nothing was measured or removed

} // namespace console
