#pragma once

#include <array>
#include <string_view>
#include <utility>

// The embedded pictures, PNG 64 × 64 RGBA as base64. Two are in full colour; the GLYPH_* ones are
// white silhouettes that the window tints. glyph_data.cpp is written by the glyph generator.

extern const std::string_view BROOM_B64;
extern const std::string_view MAGNIFIER_B64;
extern const std::string_view GLYPH_FOLDER;
extern const std::string_view GLYPH_WINDOW;
extern const std::string_view GLYPH_BOLT;
extern const std::string_view GLYPH_DOWNLOAD;
extern const std::string_view GLYPH_IMAGE;
extern const std::string_view GLYPH_CLOCK;
extern const std::string_view GLYPH_TRASH;
extern const std::string_view GLYPH_RECYCLE;
extern const std::string_view GLYPH_BROWSER;     // a globe
extern const std::string_view GLYPH_DELIVERY;    // a parcel
extern const std::string_view GLYPH_SHADER;      // a graphics chip
extern const std::string_view GLYPH_REPORT;      // a page with an exclamation mark
extern const std::string_view GLYPH_WINDOWS_OLD; // three window panes and a clock

/// The silhouettes a row of the table can name (`Row::glyph`) → the picture.
extern const std::array<std::pair<std::string_view, const std::string_view*>, 12> NAMED_GLYPHS;

/// The silhouette named `name`; null for none (the row then shows a dot).
const std::string_view* glyph_named(std::string_view name);
