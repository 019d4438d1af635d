#include "platform.h"

#include <algorithm>

namespace platform {

int round_corner_diameter(int width, int height) {
    // min(w, h) / 20 is trunc(min(w, h) × 0.05) without the rounding of a binary 0.05.
    return std::clamp(std::min(width, height) / 20, 28, 64);
}

} // namespace platform
