#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include <QImage>
#include <QPixmap>

#include "glyph_image.h"

// The picture functions the window uses. The program always takes the embedded ones; a test may
// hand the window stand-ins to exercise the picture paths without the real images.
struct GlyphApi {
    std::function<std::optional<QImage>(std::string_view)> decode = decode_glyph;
    std::function<std::optional<QPixmap>(std::string_view, int, qreal)> make = make_glyph_image;
    std::function<std::optional<QPixmap>(const std::optional<QImage>&, std::string_view, int, qreal)> tint =
        tinted_glyph_image;
};
