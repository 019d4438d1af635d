/*
 * Tests the bounds upwards; a size equal to one takes the higher tier, so 20971520 is YELLOW.
 */
#include "palette.h"

namespace ui {

Tier _tier(std::int64_t size) {
    if (size <= 0)
        return {EMPTY, EMPTY};
    if (size < TIER_MED)
        return {TEAL, DOT_GREEN};
    if (size < TIER_HIGH)
        return {YELLOW, DOT_YELLOW};
    return {ORANGE, DOT_ORANGE};
}

} // namespace ui
