#include "glyph_image.h"

// Placeholder until the glyph images land: every picture is absent, so the text fallbacks show.

std::optional<QImage> decode_glyph(std::string_view) { return std::nullopt; }

std::optional<QPixmap> make_glyph_image(std::string_view, int, qreal) { return std::nullopt; }

std::optional<QPixmap> tinted_glyph_image(const std::optional<QImage>&, std::string_view, int, qreal)
{
    return std::nullopt;
}
