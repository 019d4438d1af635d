// Renders the embedded pictures as the window shows them, for judging by eye:
//   QT_QPA_PLATFORM=offscreen glyph_sheet <out.png> [device pixel ratio]
// Each silhouette in every colour a row or the total takes, at 17 to 22 px, on the window and card
// backgrounds; then the broom and the magnifier at their sizes on the title bar and a button.

#include <cstdio>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "glyph_image.h"
#include "glyphs.h"

namespace {

// Same values as BG and CARD in palette.h, repeated as literals, so a change there has to be
// copied here by hand.
constexpr const char* BACKGROUNDS[] = {"#0b1020", "#121a2e"};
constexpr const char* TINTS[] = {"#5b6678", "#414b63", "#2ecc55", "#f5c518", "#fb923c", "#f0463f", "#c3ccde"};
constexpr int SIZES[] = {17, 19, 20, 22};
// Has to stay above the largest entry of SIZES: a 22 px picture leaves 2 px on each side.
constexpr int CELL = 26;
constexpr int LABEL = 70;

// Points at the view instead of copying it: the text of an extern view is not known at compile
// time here, but its address is, so the table can be constexpr.
struct Named {
    const char* name;
    const std::string_view* b64;
};

constexpr Named SILHOUETTES[] = {
    {"folder", &GLYPH_FOLDER},
    {"window", &GLYPH_WINDOW},
    {"bolt", &GLYPH_BOLT},
    {"download", &GLYPH_DOWNLOAD},
    {"image", &GLYPH_IMAGE},
    {"clock", &GLYPH_CLOCK},
    {"trash", &GLYPH_TRASH},
    {"recycle", &GLYPH_RECYCLE},
    {"browser", &GLYPH_BROWSER},
    {"delivery", &GLYPH_DELIVERY},
    {"shader", &GLYPH_SHADER},
    {"report", &GLYPH_REPORT},
    {"windows-old", &GLYPH_WINDOWS_OLD},
};

// Has to match the steps draw_sheet takes across: 70 + 2 × 4 × 7 cells of 26 + one 20 px gap after
// each background = 1566.
int sheet_width() {
    return LABEL + int(std::size(BACKGROUNDS) * std::size(SIZES) * std::size(TINTS)) * CELL + 40;
}

// Header strip, 13 rows of 26, gap, a strip two cells high and a bottom edge: 20 + 338 + 20 + 52 +
// 10 = 440.
int sheet_height() {
    return 20 + int(std::size(SILHOUETTES)) * CELL + 20 + 2 * CELL + 10;
}

// Integer halving puts a 17 px picture 4 px in from the cell's left and top. An empty pixmap
// becomes a magenta block, so a picture that could not be made stands out on the sheet.
void draw_centred(QPainter& p, const std::optional<QPixmap>& pixmap, int x, int y, int size) {
    if (pixmap)
        p.drawPixmap(x + (CELL - size) / 2, y + (CELL - size) / 2, *pixmap);
    else
        p.fillRect(x + 4, y + 4, CELL - 8, CELL - 8, Qt::magenta);
}

void draw_sheet(QPainter& p, qreal dpr) {
    // A new QImage holds uninitialised pixels, so the whole area is painted before anything else.
    p.fillRect(0, 0, sheet_width(), sheet_height(), QColor("#0b1020"));
    p.setPen(QColor("#6b7689"));
    QFont font = p.font();
    font.setPixelSize(10);
    p.setFont(font);

    // Backgrounds go down first because the glyph rows below are drawn over them; both passes must
    // advance by the same steps to stay aligned.
    int x = LABEL;
    for (const char* background : BACKGROUNDS) {
        for (int size : SIZES) {
            p.fillRect(x, 20, CELL * int(std::size(TINTS)), CELL * int(std::size(SILHOUETTES)), QColor(background));
            p.drawText(x + 2, 14, QString::number(size) + " px");
            x += CELL * int(std::size(TINTS));
        }
        x += 20;
    }

    int y = 20;
    for (const Named& glyph : SILHOUETTES) {
        p.drawText(4, y + 17, QString::fromLatin1(glyph.name));
        // Decoded once per row, then tinted and scaled for each of its 56 cells.
        const auto base = decode_glyph(*glyph.b64);
        int cx = LABEL;
        // Only repeats the columns; the background colours are already painted.
        for (std::size_t b = 0; b < std::size(BACKGROUNDS); ++b) {
            for (int size : SIZES) {
                for (const char* tint : TINTS) {
                    draw_centred(p, tinted_glyph_image(base, tint, size, dpr), cx, y, size);
                    cx += CELL;
                }
            }
            cx += 20;
        }
        y += CELL;
    }

    // With 13 rows y goes from 358 to 378, and the 52 px squares end at 430.
    y += 20;
    const struct {
        const char* name;
        const std::string_view* b64;
        int size;
        const char* background;
    } colour[] = {
        {"broom", &BROOM_B64, 22, "#0b1020"},         {"broom", &BROOM_B64, 20, "#1ed0f0"},
        {"broom", &BROOM_B64, 20, "#33dbf9"},         {"magnifier", &MAGNIFIER_B64, 19, "#1ed0f0"},
        {"magnifier", &MAGNIFIER_B64, 19, "#33dbf9"}, {"magnifier", &MAGNIFIER_B64, 19, "#0b1020"},
        {"broom", &BROOM_B64, 22, "#121a2e"},
    };
    int cx = LABEL;
    for (const auto& c : colour) {
        p.fillRect(cx, y, CELL * 2, CELL * 2, QColor(c.background));
        // Half a cell of offset centres the 26 px cell in the 52 px square: 13 + 26 + 13.
        draw_centred(p, make_glyph_image(*c.b64, c.size, dpr), cx + CELL / 2, y + CELL / 2, c.size);
        cx += CELL * 2 + 6;
    }
}

} // namespace

int main(int argc, char** argv) {
    // Comes before argc is tested, since Qt takes its own options out of argc and argv, and before
    // any pixmap or font is used.
    QGuiApplication app(argc, argv);
    // Text that is not a number converts to 0 and so ends in the usage message.
    const qreal dpr = argc == 3 ? QByteArray(argv[2]).toDouble() : 1.0;
    if (argc < 2 || argc > 3 || dpr <= 0) {
        std::fprintf(stderr, "usage: glyph_sheet <out.png> [device pixel ratio]\n");
        return 2;
    }
    // Physical pixels: a ratio of 1.5 gives 2349 × 660.
    QImage sheet(int(sheet_width() * dpr), int(sheet_height() * dpr), QImage::Format_RGB32);
    // Set before the painter is opened, so draw_sheet can keep working in logical pixels.
    sheet.setDevicePixelRatio(dpr);
    QPainter painter(&sheet);
    draw_sheet(painter, dpr);
    // Ends painting before the image is read for saving; the destructor would run only after that.
    painter.end();
    // The file suffix picks the image format; a failed save exits with 1, apart from the 2 for
    // wrong usage.
    return sheet.save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
