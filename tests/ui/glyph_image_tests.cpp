/*
 * Checks the embedded base64 pictures, the functions that decode, tint and scale them, and the
 * program icon file. Most picture tests follow one path: base64 text goes through decode_glyph,
 * the image goes on to tinted_glyph_image or straight to make_glyph_image, and the resulting
 * pixmap is read back as RGBA8888 and compared channel by channel. Tests build small images where
 * they need known alpha values, and use the embedded pictures where the real shape matters. The
 * icon test parses the file's bytes by hand first, then has Qt read the same file and compares the
 * sizes found. The entry point creates the GUI application before any test runs and keeps it until
 * they finish.
 */
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QtEndian>

#include "glyph_image.h"
#include "glyphs.h"

namespace {

// Four channels from 0 to 255, with the colour not multiplied by alpha. The defaulted equality
// lets one expectation compare a whole pixel.
struct Rgba {
    int r, g, b, a;
    bool operator==(const Rgba&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// Rgba; a failed comparison then prints the channels instead of raw bytes.
void PrintTo(const Rgba& c, std::ostream* os) {
    *os << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

Rgba straight(const QImage& image, int x, int y) {
    const QColor c = image.pixelColor(x, y);
    return {c.red(), c.green(), c.blue(), c.alpha()};
}

// The pixels a pixmap holds, read back without any premultiplied round trip in the way.
QImage pixels_of(const QPixmap& pixmap) {
    return pixmap.toImage().convertToFormat(QImage::Format_RGBA8888);
}

// Encodes in whatever format the caller names, despite the function's name; the decoding test asks
// for "BMP" to get a picture that is not a PNG.
QByteArray png_base64(const QImage& image, const char* format = "PNG") {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes.toBase64();
}

// The view does not own its bytes, so the array must outlive it. Pass a named variable, not a
// temporary.
std::string_view view(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

// A square test base whose colour channels are deliberately not white, so a tint that used them would show.
QImage base_with_alphas(const std::vector<int>& alphas) {
    // The smallest square that holds all the values: 9 alphas give a side of 3, and 5 would also
    // give 3, with four cells left over.
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(alphas.size()))));
    QImage image(side, side, QImage::Format_RGBA8888);
    // A new QImage has uninitialised memory, so this makes any cells left over after the loop
    // transparent.
    image.fill(QColor(0, 0, 0, 0));
    // Values are laid out row by row: with a side of 3, index 5 lands at x = 5 % 3 = 2, y = 5 / 3
    // = 1.
    for (std::size_t i = 0; i < alphas.size(); ++i)
        image.setPixelColor(static_cast<int>(i) % side, static_cast<int>(i) / side, QColor(17, 200, 99, alphas[i]));
    return image;
}

// b64 points at the embedded view itself, so a test can recognise a picture by address. silhouette
// marks the pictures that must be plain white shapes, meant for tinting.
struct Named {
    const char* name;
    const std::string_view* b64;
    bool silhouette;
};

// Each name doubles as the stem of the committed PNG's file name, except "recycle", which is
// compared with the trash file.
const Named PICTURES[] = {
    {"broom", &BROOM_B64, false},      {"magnifier", &MAGNIFIER_B64, false}, {"folder", &GLYPH_FOLDER, true},
    {"window", &GLYPH_WINDOW, true},   {"bolt", &GLYPH_BOLT, true},          {"download", &GLYPH_DOWNLOAD, true},
    {"image", &GLYPH_IMAGE, true},     {"clock", &GLYPH_CLOCK, true},        {"trash", &GLYPH_TRASH, true},
    {"recycle", &GLYPH_RECYCLE, true}, {"browser", &GLYPH_BROWSER, true},    {"delivery", &GLYPH_DELIVERY, true},
    {"shader", &GLYPH_SHADER, true},   {"report", &GLYPH_REPORT, true},      {"windows-old", &GLYPH_WINDOWS_OLD, true},
};

// ---- tinting ----

TEST(TintedGlyphImage, FollowsThePasteThroughMaskRuleOnEveryCoverage) {
    // Nine values fill a 3 by 3 base exactly. They include both ends, their neighbours 1 and 254,
    // and 127 and 128 around the middle, where rounding mistakes show.
    const std::vector<int> alphas{255, 0, 128, 1, 64, 254, 200, 17, 127};
    const QImage base = base_with_alphas(alphas);
    const struct {
        const char* colour;
        int r, g, b;
    } colours[] = {
        {"#f0463f", 240, 70, 63}, {"#5B6678", 91, 102, 120}, {"#ffffff", 255, 255, 255},
        {"#000000", 0, 0, 0},     {"#2ecc55", 46, 204, 85},
    };
    for (const auto& c : colours) {
        SCOPED_TRACE(c.colour);
        // Asking for the base's own width avoids scaling, so each output pixel can be compared
        // with the alpha it came from.
        const auto tinted = tinted_glyph_image(base, c.colour, base.width());
        ASSERT_TRUE(tinted);
        const QImage out = pixels_of(*tinted);
        ASSERT_EQ(out.size(), base.size());
        for (std::size_t i = 0; i < alphas.size(); ++i) {
            const int m = alphas[i];
            // Each channel is scaled by the mask and truncated, while alpha stays the mask itself.
            // For #f0463f at alpha 128 that is 240 * 128 / 255 = 120, 70 * 128 / 255 = 35 and 63 *
            // 128 / 255 = 31, so the pixel is (120, 35, 31, 128).
            const Rgba want{c.r * m / 255, c.g * m / 255, c.b * m / 255, m};
            EXPECT_EQ(straight(out, int(i) % base.width(), int(i) / base.width()), want) << "alpha " << m;
        }
    }
}

// The smallest case of the same rule: full alpha gives the exact tint, and zero alpha clears the
// colour channels too.
TEST(TintedGlyphImage, RedOnAnOpaqueAndATransparentPixel) {
    QImage base(2, 2, QImage::Format_ARGB32);
    base.fill(QColor(255, 255, 255, 255));
    base.setPixelColor(1, 1, QColor(255, 255, 255, 0));
    const auto tinted = tinted_glyph_image(base, "#f0463f", 2);
    ASSERT_TRUE(tinted);
    const QImage out = pixels_of(*tinted);
    EXPECT_EQ(straight(out, 0, 0), (Rgba{240, 70, 63, 255}));
    EXPECT_EQ(straight(out, 1, 1), (Rgba{0, 0, 0, 0}));
}

TEST(TintedGlyphImage, RealSilhouetteTakesTheColourExactlyWhereOpaque) {
    const auto base = decode_glyph(GLYPH_TRASH);
    ASSERT_TRUE(base);
    // The embedded pictures are 64 px square, so this size keeps base and result aligned pixel for
    // pixel.
    const auto tinted = tinted_glyph_image(base, "#f0463f", 64);
    ASSERT_TRUE(tinted);
    const QImage out = pixels_of(*tinted);
    int opaque = 0, clear = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const int m = base->pixelColor(x, y).alpha();
            ASSERT_EQ(straight(out, x, y), (Rgba{240 * m / 255, 70 * m / 255, 63 * m / 255, m})) << x << "," << y;
            opaque += m == 255;
            clear += m == 0;
        }
    // Both kinds of pixel must occur, otherwise the comparison above could pass on a blank or
    // completely filled picture.
    EXPECT_GT(opaque, 0);
    EXPECT_GT(clear, 0);
}

TEST(TintedGlyphImage, RefusesMalformedColoursAndMissingBases) {
    const QImage base = base_with_alphas({255, 128, 0, 255});
    // Several of these have the right length of seven bytes, such as "#g0463f", "#f0 63f",
    // "##f0463" and "#-10463", so a length check is not enough: each of the six places must hold a
    // hex digit. A sign or a space is the kind of thing a lenient number parser would let through.
    for (const char* colour : {"", "#", "f0463f", "#f0463", "#f0463f0", "#g0463f", "#f0 63f", "red", "0xf0463f",
                               "##f0463", "#-10463", "#f0463\xff"}) {
        SCOPED_TRACE(colour);
        EXPECT_FALSE(tinted_glyph_image(base, colour, 17));
    }
    // A base that failed to decode arrives as an empty optional. A null QImage is a present value
    // with no pixels, and must be refused as well.
    EXPECT_FALSE(tinted_glyph_image(std::nullopt, "#f0463f", 17));
    EXPECT_FALSE(tinted_glyph_image(QImage(), "#f0463f", 17));
}

TEST(TintedGlyphImage, RefusesSizesItCannotDraw) {
    const QImage base = base_with_alphas({255, 128, 0, 255});
    EXPECT_FALSE(tinted_glyph_image(base, "#f0463f", 0));
    EXPECT_FALSE(tinted_glyph_image(base, "#f0463f", -17));
    EXPECT_FALSE(tinted_glyph_image(base, "#f0463f", 17, 0.0));
    EXPECT_FALSE(tinted_glyph_image(base, "#f0463f", 17, -2.0));
    // NaN compares false with everything, so a plain "ratio <= 0" test would let it through.
    EXPECT_FALSE(tinted_glyph_image(base, "#f0463f", 17, std::nan("")));
}

TEST(TintedGlyphImage, DrawsAtTheDevicePixelRatio) {
    const auto base = decode_glyph(GLYPH_FOLDER);
    ASSERT_TRUE(base);
    // The size is in logical pixels: 17 at ratio 2.0 gives 34 device pixels, and dividing by the
    // ratio gives 17 again.
    const auto tinted = tinted_glyph_image(base, "#5b6678", 17, 2.0);
    ASSERT_TRUE(tinted);
    EXPECT_EQ(tinted->size(), QSize(34, 34));
    EXPECT_EQ(tinted->devicePixelRatio(), 2.0);
    EXPECT_EQ(tinted->deviceIndependentSize(), QSizeF(17, 17));
}

// The recycle row and the total share one trash picture; each tint must be a picture of its own.
TEST(TintedGlyphImage, RecycleRowAndTotalAreTintedIndependently) {
    const auto recycle_base = decode_glyph(GLYPH_RECYCLE);
    const auto trash_base = decode_glyph(GLYPH_TRASH);
    ASSERT_TRUE(recycle_base && trash_base);

    // All four results are kept alive and examined after the last tint, so pictures that shared
    // pixels or a cached colour would show the wrong tint.
    const auto row = tinted_glyph_image(recycle_base, "#fb923c", 17);
    const auto total = tinted_glyph_image(trash_base, "#f0463f", 22);
    const auto total_again = tinted_glyph_image(trash_base, "#5b6678", 22);
    const auto row_again = tinted_glyph_image(recycle_base, "#2ecc55", 17);
    ASSERT_TRUE(row && total && total_again && row_again);

    // Returns the first fully opaque pixel in row order. At alpha 255 the mask rule leaves the
    // tint unchanged, so the exact colour can be expected. If no pixel is opaque the zero result
    // fails the comparison.
    auto strongest = [](const QPixmap& pixmap) {
        const QImage image = pixels_of(pixmap);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y).alpha() == 255)
                    return straight(image, x, y);
        return Rgba{0, 0, 0, 0};
    };
    EXPECT_EQ(strongest(*row), (Rgba{251, 146, 60, 255}));
    EXPECT_EQ(strongest(*total), (Rgba{240, 70, 63, 255}));
    EXPECT_EQ(strongest(*total_again), (Rgba{91, 102, 120, 255}));
    EXPECT_EQ(strongest(*row_again), (Rgba{46, 204, 85, 255}));
    EXPECT_EQ(row->size(), QSize(17, 17));
    EXPECT_EQ(total->size(), QSize(22, 22));

    // Tinting never touches the decoded base it was given.
    EXPECT_EQ(*trash_base, *decode_glyph(GLYPH_TRASH));
    EXPECT_EQ(*recycle_base, *decode_glyph(GLYPH_RECYCLE));
}

// ---- decoding ----

TEST(DecodeGlyph, RefusesWhatIsNotABase64Png) {
    // A well-formed picture that Qt can write, so it has to be refused for its format and not for
    // being damaged.
    const QByteArray bmp = png_base64(base_with_alphas({255, 0, 0, 255}), "BMP");
    // Half of the text still begins with a valid PNG signature, so checking the first bytes alone
    // would not catch it.
    const QByteArray truncated = QByteArray(GLYPH_BOLT.data(), qsizetype(GLYPH_BOLT.size() / 2));
    const QByteArray text = QByteArray("not a picture, only words").toBase64();
    const struct {
        const char* what;
        std::string_view b64;
    } cases[] = {
        {"empty", ""},
        {"garbage", "garbage"},
        {"not base64 at all", "!!!*** ~~~"},
        {"base64 of plain text", view(text)},
        {"base64 of a BMP", view(bmp)},
        {"first half of a PNG", view(truncated)},
        {"PNG with a stray character", std::string_view("iVBORw0KGgo$")},
    };
    // Both entry points must refuse the same input, so a caller of make_glyph_image gets no pixmap
    // from text that does not decode.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(decode_glyph(c.b64));
        EXPECT_FALSE(make_glyph_image(c.b64, 20));
    }
}

TEST(DecodeGlyph, KeepsStraightAlphaColoursOfAPng) {
    QImage source(2, 1, QImage::Format_RGBA8888);
    // Half-transparent colour exposes a premultiplied round trip: 200 at alpha 128 is stored as
    // 100, and scaling back gives about 199 instead of 200.
    source.setPixelColor(0, 0, QColor(200, 100, 50, 128));
    source.setPixelColor(1, 0, QColor(10, 20, 30, 255));
    const QByteArray b64 = png_base64(source);
    const auto image = decode_glyph(view(b64));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->format(), QImage::Format_RGBA8888);
    EXPECT_EQ(straight(*image, 0, 0), (Rgba{200, 100, 50, 128}));
    EXPECT_EQ(straight(*image, 1, 0), (Rgba{10, 20, 30, 255}));
}

TEST(EmbeddedPictures, EveryOneDecodesTo64By64) {
    for (const Named& picture : PICTURES) {
        SCOPED_TRACE(picture.name);
        const auto image = decode_glyph(*picture.b64);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size(), QSize(64, 64));
        EXPECT_TRUE(image->hasAlphaChannel());
    }
    // This table holds pointers to views, separate from the list above, so its entries are decoded
    // too.
    for (const auto& [key, b64] : NAMED_GLYPHS) {
        SCOPED_TRACE(std::string(key));
        EXPECT_TRUE(decode_glyph(*b64));
    }
}

// The compiled-in text and the committed PNGs come from one run of the generator: 8-bit RGBA, byte for byte.
TEST(EmbeddedPictures, MatchTheCommittedPngs) {
    for (const Named& picture : PICTURES) {
        SCOPED_TRACE(picture.name);
        const QByteArray png = QByteArray::fromBase64(QByteArray(picture.b64->data(), qsizetype(picture.b64->size())));
        // Keeps the reads of bytes 24 and 25 within the array.
        ASSERT_GT(png.size(), 26);
        EXPECT_TRUE(png.startsWith("\x89PNG\r\n\x1a\n"));
        // A PNG starts with an 8-byte signature, then the header chunk's length and type (bytes 8
        // to 15), width (16 to 19) and height (20 to 23). Bit depth and colour type follow at 24
        // and 25.
        EXPECT_EQ(int(png[24]), 8) << "bits per channel";
        EXPECT_EQ(int(png[25]), 6) << "colour type RGBA";

        // The recycle picture has no file of its own here; its bytes must equal those of the trash
        // PNG.
        const std::string file = std::string(picture.name) == "recycle" ? "trash" : picture.name;
        QFile committed(QStringLiteral(DUSTROVA_GLYPH_PNG_DIR "/") + QString::fromStdString(file) + ".png");
        ASSERT_TRUE(committed.open(QIODevice::ReadOnly));
        EXPECT_EQ(committed.readAll(), png);
    }
}

TEST(EmbeddedPictures, SilhouettesAreWhiteOnTransparent) {
    for (const Named& picture : PICTURES) {
        if (!picture.silhouette)
            continue;
        SCOPED_TRACE(picture.name);
        const auto image = decode_glyph(*picture.b64);
        ASSERT_TRUE(image);
        int covered = 0, partial = 0;
        for (int y = 0; y < image->height(); ++y)
            for (int x = 0; x < image->width(); ++x) {
                const Rgba c = straight(*image, x, y);
                // The colour of a fully transparent pixel is invisible, so it is not held to being
                // white.
                if (c.a == 0)
                    continue;
                // Alpha is replaced by 255 on the actual side, so antialiased edge pixels are
                // judged by colour alone.
                ASSERT_EQ((Rgba{c.r, c.g, c.b, 255}), (Rgba{255, 255, 255, 255})) << x << "," << y;
                ++covered;
                partial += c.a < 255;
            }
        // A real shape with antialiased edges, neither empty nor a filled square.
        EXPECT_GT(covered, 64 * 64 / 5);
        // In whole pixels out of 4096, the covered count must lie above 819 and below 3686.
        EXPECT_LT(covered, 64 * 64 * 9 / 10);
        EXPECT_GT(partial, 0);
        EXPECT_EQ(image->pixelColor(0, 0).alpha(), 0);
    }
}

TEST(EmbeddedPictures, ColourPicturesAreInColour) {
    for (const std::string_view* b64 : {&BROOM_B64, &MAGNIFIER_B64}) {
        const auto image = decode_glyph(*b64);
        ASSERT_TRUE(image);
        // Gathers distinct colours of opaque pixels; more than 20 of them tells a shaded picture
        // from a one-colour silhouette. Edge pixels are left out because their varying alpha would
        // inflate the count.
        std::set<QRgb> colours;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                if (image->pixelColor(x, y).alpha() == 255)
                    colours.insert(image->pixel(x, y));
        EXPECT_GT(colours.size(), 20u);
        EXPECT_EQ(image->pixelColor(0, 0).alpha(), 0);
    }
}

TEST(EmbeddedPictures, EveryPictureIsDistinctButRecycleSharesTheTrashCan) {
    std::map<QByteArray, std::string> seen;
    for (const Named& picture : PICTURES) {
        // Skipped by address because its pixels equal the trash can's and would count as a repeat;
        // that equality is checked at the end.
        if (picture.b64 == &GLYPH_RECYCLE)
            continue;
        const auto image = decode_glyph(*picture.b64);
        ASSERT_TRUE(image);
        // Copies the pixel bytes, so the map key stays valid after the image goes out of scope.
        const QByteArray pixels(reinterpret_cast<const char*>(image->constBits()), image->sizeInBytes());
        // emplace keeps the existing entry on a duplicate, so the message can name the earlier
        // picture.
        const auto [at, fresh] = seen.emplace(pixels, picture.name);
        EXPECT_TRUE(fresh) << picture.name << " repeats " << at->second;
    }
    EXPECT_EQ(seen.size(), std::size(PICTURES) - 1);
    EXPECT_EQ(*decode_glyph(GLYPH_RECYCLE), *decode_glyph(GLYPH_TRASH));
}

// Counts the openings a line crosses inside a shape: drops below `open` between stretches above `covered`.
int openings(const std::vector<int>& alpha, int covered, int open) {
    // With covered 170 and open 110, the values 0, 200, 100, 140, 200, 0 give one opening: 100 is
    // a dip, 140 lies between the limits and changes nothing, and the second 200 closes the gap.
    // The last 0 is not counted because no covered pixel follows it.
    int count = 0;
    bool inside = false, dipped = false;
    for (int a : alpha) {
        if (a >= covered) {
            // Must run before the flags are reset: a gap counts once the shape resumes after a
            // dip.
            count += inside && dipped;
            inside = true;
            dipped = false;
        } else if (a <= open && inside) {
            // A low value before the first covered pixel is background outside the shape, hence
            // the inside condition.
            dipped = true;
        }
    }
    return count;
}

// The cut-outs (slots, hands, gaps) are what tells the silhouettes apart in a row 17 px high; they must
// survive the smooth downscale rather than blur shut.
TEST(EmbeddedPictures, CutOutsStayOpenAt17Px) {
    // at_64 is a position in the 64 px picture: a row read left to right when across is true,
    // otherwise a column read top to bottom.
    const struct {
        const char* name;
        const std::string_view* b64;
        bool across;
        int at_64;
        int openings;
    } cases[] = {
        {"trash slots", &GLYPH_TRASH, true, 41, 3},          {"clock hand", &GLYPH_CLOCK, true, 22, 1},
        {"window gap", &GLYPH_WINDOW, true, 18, 1},          {"window gap", &GLYPH_WINDOW, false, 46, 1},
        {"folder flap", &GLYPH_FOLDER, false, 40, 1},        {"picture frame", &GLYPH_IMAGE, false, 44, 1},
        {"arrow and bar", &GLYPH_DOWNLOAD, false, 32, 1},    {"globe lines", &GLYPH_BROWSER, true, 20, 3},
        {"parcel faces", &GLYPH_DELIVERY, true, 45, 1},      {"report mark", &GLYPH_REPORT, false, 32, 2},
        {"old window gap", &GLYPH_WINDOWS_OLD, true, 18, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto tinted = tinted_glyph_image(decode_glyph(*c.b64), "#ffffff", 17);
        ASSERT_TRUE(tinted);
        const QImage image = pixels_of(*tinted);
        // Scales the position to 17 px, rounding down: row 41 becomes 41 * 17 / 64 = 10, and row
        // 22 becomes 5.
        const int line = c.at_64 * 17 / 64;
        std::vector<int> alpha;
        std::string shown;
        for (int i = 0; i < 17; ++i) {
            alpha.push_back(c.across ? image.pixelColor(i, line).alpha() : image.pixelColor(line, i).alpha());
            shown += std::to_string(alpha.back()) + " ";
        }
        // A pixel needs about two thirds coverage to count as shape and at most 43 percent to
        // count as open, so a faint grey smear does not pass for a cut-out.
        EXPECT_EQ(openings(alpha, 170, 110), c.openings) << shown;
    }
}

// ---- displayable images ----

TEST(MakeGlyphImage, DrawsSizeTimesRatioDevicePixels) {
    // The fractional ratios fix the rounding: 17 * 1.5 = 25.5 must give 26 and 19 * 1.25 = 23.75
    // must give 24, where truncation would give 25 and 23.
    const struct {
        int size;
        qreal dpr;
        int device_px;
    } cases[] = {{22, 1.0, 22}, {20, 2.0, 40}, {19, 2.0, 38}, {17, 1.5, 26}, {19, 1.25, 24}, {64, 1.0, 64}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " at " << c.dpr);
        const auto pixmap = make_glyph_image(BROOM_B64, c.size, c.dpr);
        ASSERT_TRUE(pixmap);
        EXPECT_EQ(pixmap->size(), QSize(c.device_px, c.device_px));
        EXPECT_EQ(pixmap->devicePixelRatio(), c.dpr);
    }
    EXPECT_FALSE(make_glyph_image(MAGNIFIER_B64, 0));
    EXPECT_FALSE(make_glyph_image(MAGNIFIER_B64, 19, 0.0));
}

TEST(MakeGlyphImage, ShowsThePictureUnchangedAtItsOwnSize) {
    const auto decoded = decode_glyph(MAGNIFIER_B64);
    // At 64 px and the default ratio nothing needs scaling, so even half-transparent pixels must
    // come through with their exact channels.
    const auto pixmap = make_glyph_image(MAGNIFIER_B64, 64);
    ASSERT_TRUE(decoded && pixmap);
    const QImage shown = pixels_of(*pixmap);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(straight(shown, x, y), straight(*decoded, x, y)) << x << "," << y;
}

// ---- the program icon ----

std::uint32_t le(const QByteArray& bytes, qsizetype at, int width) {
    // Reads up to four bytes, least significant first, by starting from the last one: bytes 0x10
    // 0x27 give 0x2710, which is 10000. The cast to an unsigned byte stops values above 127 from
    // sign-extending. The caller must have checked that the range lies inside the array.
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
}

TEST(ProgramIcon, HoldsTheBroomAtEveryRequiredSize) {
    QFile file(QStringLiteral(DUSTROVA_ICON_FILE));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << DUSTROVA_ICON_FILE;
    const QByteArray ico = file.readAll();
    ASSERT_GE(ico.size(), 6);
    // An icon file opens with three 16-bit fields: a reserved zero, the type (1 for icons) and the
    // number of images.
    EXPECT_EQ(le(ico, 0, 2), 0u);
    EXPECT_EQ(le(ico, 2, 2), 1u);
    const int count = int(le(ico, 4, 2));
    // The directory has 16 bytes per image after the 6-byte header, so five images need at least
    // 86 bytes before any entry may be read.
    ASSERT_GE(ico.size(), 6 + 16 * count);

    std::set<int> sizes;
    for (int i = 0; i < count; ++i) {
        const qsizetype entry = 6 + 16 * i;
        // Width and height are one byte each in the directory, so 256 does not fit and is stored
        // as 0.
        const int width = le(ico, entry, 1) == 0 ? 256 : int(le(ico, entry, 1));
        const int height = le(ico, entry + 1, 1) == 0 ? 256 : int(le(ico, entry + 1, 1));
        const std::uint32_t length = le(ico, entry + 8, 4), offset = le(ico, entry + 12, 4);
        SCOPED_TRACE(width);
        EXPECT_EQ(width, height);
        EXPECT_EQ(le(ico, entry + 6, 2), 32u);
        // Adding in 64 bits keeps a huge offset and length from wrapping round to a small sum that
        // would pass.
        ASSERT_LE(std::uint64_t(offset) + length, std::uint64_t(ico.size()));

        // Each image is either a PNG or a bitmap whose header agrees with the directory.
        const QByteArray data = ico.mid(offset, length);
        if (data.startsWith("\x89PNG")) {
            // PNG stores its width big-endian at byte 16, unlike the little-endian directory.
            EXPECT_EQ(int(qFromBigEndian<quint32>(data.constData() + 16)), width);
        } else {
            EXPECT_EQ(le(data, 0, 4), 40u);
            EXPECT_EQ(int(le(data, 4, 4)), width);
            // Inside an icon, the bitmap header's height counts the colour rows plus the equally
            // tall mask below them, so a 48 px image states 96.
            EXPECT_EQ(int(le(data, 8, 4)), 2 * height);
            EXPECT_EQ(le(data, 14, 2), 32u);
        }
        sizes.insert(width);
    }
    // Further sizes in the file are allowed; these must be there.
    for (int required : {16, 32, 48, 64, 256})
        EXPECT_TRUE(sizes.count(required)) << required << " px missing";

    // And the toolkit that loads it for the tray reads every image: a broom with a clear background.
    QImageReader reader(QStringLiteral(DUSTROVA_ICON_FILE));
    ASSERT_EQ(reader.imageCount(), count);
    std::set<int> read_sizes;
    for (int i = 0; i < count; ++i) {
        ASSERT_TRUE(reader.jumpToImage(i));
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
        read_sizes.insert(image.width());
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
        int opaque = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                opaque += image.pixelColor(x, y).alpha() == 255;
        // More than an eighth of the picture must be solid, which is over 32 pixels at 16 by 16,
        // so a blank or barely visible image fails.
        EXPECT_GT(opaque, image.width() * image.height() / 8);
    }
    // Compared as sets, so the order in which Qt lists the images does not matter.
    EXPECT_EQ(read_sizes, sizes);
}

} // namespace

int main(int argc, char** argv) {
    // Pixmaps need a GUI application; without a display the offscreen platform serves.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform variable has to be set before this constructor, which reads it. Qt takes its
    // own options out of the argument list first, and GoogleTest then parses what remains.
    QGuiApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
