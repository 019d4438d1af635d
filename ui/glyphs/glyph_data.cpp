/*
 * Defines the picture views and the table that maps seven category keys to pointers at them. The
 * header must stay included: its extern declarations give these constants external linkage, which
 * a plain const at namespace scope lacks.
 */
#include "glyphs.h"

// Placeholder until the generator writes the pictures.

const std::string_view BROOM_B64;
const std::string_view MAGNIFIER_B64;
const std::string_view GLYPH_FOLDER;
const std::string_view GLYPH_WINDOW;
const std::string_view GLYPH_BOLT;
const std::string_view GLYPH_DOWNLOAD;
const std::string_view GLYPH_IMAGE;
const std::string_view GLYPH_CLOCK;
const std::string_view GLYPH_TRASH;
const std::string_view GLYPH_RECYCLE;

const std::array<std::pair<std::string_view, const std::string_view*>, 7> CAT_GLYPH{{
    {"user_temp", &GLYPH_FOLDER},
    {"win_temp", &GLYPH_WINDOW},
    {"prefetch", &GLYPH_BOLT},
    {"wu_cache", &GLYPH_DOWNLOAD},
    {"thumb", &GLYPH_IMAGE},
    {"recycle", &GLYPH_RECYCLE},
    {"recent", &GLYPH_CLOCK},
}};
