#include "glyph_image.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

namespace {

std::optional<int> hex_digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return std::nullopt;
}

// "#rrggbb" → its three channels; anything else is refused rather than guessed at.
std::optional<std::array<int, 3>> parse_colour(std::string_view colour) {
    if (colour.size() != 7 || colour[0] != '#')
        return std::nullopt;
    std::array<int, 3> rgb{};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto high = hex_digit(colour[1 + 2 * i]);
        const auto low = hex_digit(colour[2 + 2 * i]);
        if (!high || !low)
            return std::nullopt;
        rgb[i] = *high * 16 + *low;
    }
    return rgb;
}

// Scales in premultiplied space (Qt converts for the smooth path), so edge pixels keep their true colour.
std::optional<QPixmap> displayable(const QImage& image, int size, qreal device_pixel_ratio) {
    if (image.isNull() || size <= 0 || !std::isfinite(device_pixel_ratio) || device_pixel_ratio <= 0)
        return std::nullopt;
    const int device_px = std::max(1, static_cast<int>(std::lround(size * device_pixel_ratio)));
    const QImage scaled = image.scaled(device_px, device_px, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (scaled.isNull())
        return std::nullopt;
    // Kept in its own format, so a tint shown at the base's size holds exactly the pixels it computed.
    QPixmap pixmap = QPixmap::fromImage(scaled, Qt::NoFormatConversion);
    if (pixmap.isNull())
        return std::nullopt;
    pixmap.setDevicePixelRatio(device_pixel_ratio);
    return pixmap;
}

} // namespace

std::optional<QImage> decode_glyph(std::string_view b64) {
    if (b64.empty())
        return std::nullopt;
    const auto decoded =
        QByteArray::fromBase64Encoding(QByteArray::fromRawData(b64.data(), static_cast<qsizetype>(b64.size())),
                                       QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        return std::nullopt;
    // Read by Qt's own PNG reader alone: with the format detected, the reader first asks every
    // image plugin whether it reads the data, which loads them all (and their libraries) at start.
    QByteArray data = decoded.decoded;
    QBuffer buffer(&data);
    QImageReader reader(&buffer, "png");
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    if (rgba.isNull())
        return std::nullopt;
    return rgba;
}

std::optional<QPixmap> make_glyph_image(std::string_view b64, int size, qreal device_pixel_ratio) {
    const auto image = decode_glyph(b64);
    if (!image)
        return std::nullopt;
    return displayable(*image, size, device_pixel_ratio);
}

std::optional<QPixmap> tinted_glyph_image(const std::optional<QImage>& base, std::string_view colour, int size,
                                          qreal device_pixel_ratio) {
    if (!base || base->isNull())
        return std::nullopt;
    const auto rgb = parse_colour(colour);
    if (!rgb)
        return std::nullopt;

    // Alpha is the same in every format, so the mask can be read from an alpha-only copy.
    const QImage mask = base->convertToFormat(QImage::Format_Alpha8);
    QImage tinted(base->size(), QImage::Format_RGBA8888);
    if (mask.isNull() || tinted.isNull())
        return std::nullopt;
    for (int y = 0; y < mask.height(); ++y) {
        const uchar* alpha = mask.constScanLine(y);
        uchar* out = tinted.scanLine(y);
        for (int x = 0; x < mask.width(); ++x) {
            const int m = alpha[x];
            out[4 * x + 0] = static_cast<uchar>((*rgb)[0] * m / 255);
            out[4 * x + 1] = static_cast<uchar>((*rgb)[1] * m / 255);
            out[4 * x + 2] = static_cast<uchar>((*rgb)[2] * m / 255);
            out[4 * x + 3] = static_cast<uchar>(m);
        }
    }
    return displayable(tinted, size, device_pixel_ratio);
}
