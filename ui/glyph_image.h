#pragma once

#include <optional>
#include <string_view>

#include <QImage>
#include <QPixmap>

/// The 64 × 64 RGBA bitmap of an embedded PNG given as base64; none when the text is empty or
/// does not decode.
std::optional<QImage> decode_glyph(std::string_view b64);

/// A displayable image of an embedded picture drawn at size × size logical pixels, rendered at
/// `device_pixel_ratio` so it stays crisp on high-DPI screens; none under the same conditions.
std::optional<QPixmap> make_glyph_image(std::string_view b64, int size, qreal device_pixel_ratio = 1.0);

/// `base` recoloured with `colour` ("#rrggbb"): each pixel becomes colour × alpha / 255 with the
/// base's alpha kept; drawn at size × size. None when `base` is none or anything fails.
std::optional<QPixmap> tinted_glyph_image(const std::optional<QImage>& base, std::string_view colour, int size,
                                          qreal device_pixel_ratio = 1.0);
