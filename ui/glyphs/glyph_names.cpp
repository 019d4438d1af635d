/*
 * Finds a picture by scanning the table for the first exact, case-sensitive match.
 */
#include "glyphs.h"

const std::string_view* glyph_named(std::string_view name) {
    for (const auto& [glyph, picture] : NAMED_GLYPHS)
        if (glyph == name)
            return picture;
    return nullptr;
}
