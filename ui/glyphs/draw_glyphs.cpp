// Draws the embedded pictures and the program icon. Run by redraw.sh, never at build time:
//   draw_glyphs <repository root>
// writes ui/glyphs/png/*.png, ui/glyphs/glyph_data.cpp and assets/Dustrova.ico.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTransform>

namespace {

// Equal to the side of the drawing box, so render scales these pictures by 1 and one unit is one
// pixel.
constexpr int GLYPH_PX = 64;
// Each size becomes one image of the icon file, in this order. A size has to fit the one-byte
// fields of the directory, where 256 is written as 0.
constexpr int ICON_SIZES[] = {16, 20, 24, 32, 40, 48, 64, 256};

using Drawing = std::function<void(QPainter&)>;

// Every drawing works in a 64 × 64 box; the painter is scaled to the target size, so the icon sizes
// are drawn from the vectors rather than resampled from the 64 px picture.
QImage render(const Drawing& draw, int px) {
    QImage image(px, px, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(px / 64.0, px / 64.0);
    draw(painter);
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

// A silhouette keeps only its coverage: white everywhere, so nothing but alpha carries the shape.
QImage render_silhouette(const Drawing& draw) {
    QImage image = render(draw, GLYPH_PX);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgba(255, 255, 255, qAlpha(line[x]));
    }
    return image;
}

void fill(QPainter& p, const QPainterPath& path) {
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.fillPath(path, Qt::white);
}

// Cut-outs are punched through what is already drawn, antialiased like the shapes themselves.
void cut(QPainter& p, const QPainterPath& path) {
    p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    p.fillPath(path, Qt::white);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

QPainterPath rounded(qreal x, qreal y, qreal w, qreal h, qreal r) {
    QPainterPath path;
    path.addRoundedRect(QRectF(x, y, w, h), r, r);
    return path;
}

QPainterPath stroke(const QPainterPath& line, qreal width) {
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(line);
}

QPainterPath segment(QPointF a, QPointF b, qreal width) {
    QPainterPath line(a);
    line.lineTo(b);
    return stroke(line, width);
}

QPainterPath polygon(std::initializer_list<QPointF> points) {
    QPainterPath path;
    path.addPolygon(QPolygonF(QList<QPointF>(points)));
    path.closeSubpath();
    return path;
}

// Softens the corners of a polygon by stroking it with round joins and filling the result.
QPainterPath softened(const QPainterPath& shape, qreal radius) {
    return shape.united(stroke(shape, 2 * radius)).simplified();
}

// ---- silhouettes ----

// At 17 px one pixel is 64 / 17 ≈ 3.76 units; the thinnest openings sit on that grid so they stay open.
constexpr qreal PX17 = 64.0 / 17.0;

void draw_folder(QPainter& p) {
    const QPainterPath tab = rounded(4, 9, 24, 16, 4).united(polygon({{20, 9}, {26, 9}, {33, 16}, {20, 16}}));
    fill(p, softened(tab, 0.5).united(rounded(4, 14, 56, 40, 5)));
    cut(p, rounded(0, 5 * PX17, 64, PX17, 0));
    fill(p, rounded(4, 6 * PX17, 56, 54 - 6 * PX17, 5));
}

void draw_window(QPainter& p) {
    constexpr qreal side = 25, gap = 7, start = (64 - 2 * side - gap) / 2;
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 2; ++col)
            fill(p, rounded(start + col * (side + gap), start + row * (side + gap), side, side, 5));
}

void draw_bolt(QPainter& p) {
    fill(p, softened(polygon({{37, 3}, {11, 37}, {29, 37}, {22, 61}, {53, 24}, {35, 24}, {46, 3}}), 1.5));
}

void draw_download(QPainter& p) {
    fill(p, rounded(25.5, 2, 13, 24, 3).united(softened(polygon({{11, 21}, {53, 21}, {32, 42}}), 2)));
    fill(p, rounded(7, 51, 50, 9, 4.5));
}

void draw_image(QPainter& p) {
    // Laid out in 17 px pixels: a frame one pixel thick, a sun two pixels across, two peaks.
    auto at = [](qreal x, qreal y) { return QPointF(x * PX17, y * PX17); };
    QPainterPath frame = rounded(PX17, 2 * PX17, 15 * PX17, 13 * PX17, 5);
    frame = frame.subtracted(rounded(2 * PX17, 3 * PX17, 13 * PX17, 11 * PX17, 1.5));
    fill(p, frame);
    QPainterPath sun;
    sun.addEllipse(at(5, 6), PX17, PX17);
    fill(p, sun);
    fill(p, softened(polygon({at(2, 14), at(2, 12.5), at(7, 7.5), at(10, 10.5), at(12, 8.5), at(15, 11.5), at(15, 14)}),
                     1));
}

void draw_clock(QPainter& p) {
    QPainterPath face;
    face.addEllipse(QPointF(32, 32), 29, 29);
    fill(p, face);
    QPainterPath hands(QPointF(32, 13));
    hands.lineTo(32, 32);
    hands.lineTo(45, 41);
    cut(p, stroke(hands, 6.5));
}

void draw_trash(QPainter& p) {
    fill(p, rounded(23, 3, 18, 10, 3.5));
    cut(p, rounded(28, 7.5, 8, 5, 1));
    fill(p, rounded(6, 3 * PX17, 52, 2 * PX17, 3));
    fill(p, softened(polygon({{10.5, 25}, {53.5, 25}, {49.5, 59.5}, {14.5, 59.5}}), 2.5));
    for (qreal column : {5.5, 8.5, 11.5})
        cut(p, segment({column * PX17, 31}, {column * PX17, 52}, 4.8));
}

void draw_browser(QPainter& p) {
    // A globe in lines: its rim, one meridian and the equator, each over one 17 px pixel wide.
    QPainterPath globe;
    globe.addEllipse(QPointF(32, 32), 29, 29);
    QPainterPath inside;
    inside.addEllipse(QPointF(32, 32), 29 - 1.3 * PX17, 29 - 1.3 * PX17);
    QPainterPath meridian;
    meridian.addEllipse(QPointF(32, 32), 11.5, 28);
    QPainterPath lines = globe.subtracted(inside);
    lines = lines.united(stroke(meridian, 1.3 * PX17)).united(segment({4, 32}, {60, 32}, 1.3 * PX17));
    fill(p, lines.intersected(globe));
}

void draw_delivery(QPainter& p) {
    // A parcel seen from a corner: the three faces part along their edges.
    fill(p, softened(polygon({{32, 4}, {57, 17}, {57, 47}, {32, 60}, {7, 47}, {7, 17}}), 2));
    QPainterPath edges(QPointF(8, 18));
    edges.lineTo(32, 30.5);
    edges.lineTo(56, 18);
    edges.moveTo(32, 30.5);
    edges.lineTo(32, 61);
    cut(p, stroke(edges, 4.6));
}

void draw_shader(QPainter& p) {
    // A graphics chip: a body with three pins on each side and a die inside a frame.
    fill(p, rounded(13, 13, 38, 38, 5));
    for (qreal along : {20.5, 32.0, 43.5}) {
        fill(p, rounded(along - 2.75, 3, 5.5, 12, 2));
        fill(p, rounded(along - 2.75, 49, 5.5, 12, 2));
        fill(p, rounded(3, along - 2.75, 12, 5.5, 2));
        fill(p, rounded(49, along - 2.75, 12, 5.5, 2));
    }
    cut(p, rounded(20.5, 20.5, 23, 23, 3));
    fill(p, rounded(20.5 + PX17, 20.5 + PX17, 23 - 2 * PX17, 23 - 2 * PX17, 2));
}

void draw_report(QPainter& p) {
    // A page with a turned corner and an exclamation mark: a report of what went wrong.
    fill(p, softened(polygon({{11, 4}, {39, 4}, {53, 18}, {53, 60}, {11, 60}}), 2.5));
    cut(p, softened(polygon({{36.5, 1}, {56, 1}, {56, 20.5}}), 0.5));
    fill(p, softened(polygon({{35, 6}, {51, 22}, {35, 22}}), 1.2));
    // The bar and the dot stay over one 17 px pixel apart, so the mark reads as a mark, not one slot.
    cut(p, segment({32, 25}, {32, 37}, 6.5));
    QPainterPath dot;
    dot.addEllipse(QPointF(32, 50), 3.8, 3.8);
    cut(p, dot);
}

void draw_windows_old(QPainter& p) {
    // Three panes of the window picture and, in the fourth, a clock: the Windows that came before.
    constexpr qreal side = 25, gap = 7, start = (64 - 2 * side - gap) / 2;
    fill(p, rounded(start, start, side, side, 5));
    fill(p, rounded(start + side + gap, start, side, side, 5));
    fill(p, rounded(start, start + side + gap, side, side, 5));
    QPainterPath face;
    const QPointF centre(start + side + gap + side / 2, start + side + gap + side / 2);
    face.addEllipse(centre, side / 2 + 1.5, side / 2 + 1.5);
    fill(p, face);
    QPainterPath hands(centre + QPointF(0, -8.5));
    hands.lineTo(centre);
    hands.lineTo(centre + QPointF(6.5, 4.5));
    cut(p, stroke(hands, 4.2));
}

// ---- full colour ----

// Maps a drawing made around the origin so its outline fills the 64 box with a small margin.
void fit(QPainter& p, const QPainterPath& outline, qreal rotation, qreal margin) {
    QTransform turn;
    turn.rotate(rotation);
    const QRectF box = turn.map(outline).boundingRect();
    const qreal scale = (64 - 2 * margin) / std::max(box.width(), box.height());
    p.translate(32, 32);
    p.scale(scale, scale);
    p.translate(-box.center());
    p.rotate(rotation);
}

void draw_broom(QPainter& p) {
    // The broom stands on its axis here and is turned so the handle points up and to the right.
    const QPainterPath handle = rounded(-4.5, -44, 9, 44, 4.5);
    const QPainterPath band = rounded(-11, -5, 22, 10, 3);
    QPainterPath bristles(QPointF(-10, 4));
    bristles.lineTo(10, 4);
    bristles.cubicTo(14, 14, 19, 26, 20, 36);
    bristles.quadTo(10, 40, 0, 39);
    bristles.quadTo(-10, 40, -20, 36);
    bristles.cubicTo(-19, 26, -14, 14, -10, 4);
    bristles.closeSubpath();

    QPainterPath outline = handle.united(band).united(bristles);
    const QColor ink(0x3d, 0x22, 0x10);
    fit(p, stroke(outline, 2.6), 45, 1.5);
    // The outline stays at least one device pixel wide, so the small icon sizes keep their edge.
    const qreal ink_width = std::max(2.6, 1.0 / std::sqrt(std::abs(p.worldTransform().determinant())));

    p.setPen(QPen(ink, ink_width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));

    QLinearGradient wood(-4.5, 0, 4.5, 0);
    wood.setColorAt(0, QColor(0xe8, 0xb0, 0x72));
    wood.setColorAt(1, QColor(0xa8, 0x68, 0x30));
    p.setBrush(wood);
    p.drawPath(handle);

    QLinearGradient straw(-20, 0, 20, 0);
    straw.setColorAt(0, QColor(0xff, 0xd9, 0x5e));
    straw.setColorAt(1, QColor(0xe0, 0xa1, 0x1e));
    p.setBrush(straw);
    p.drawPath(bristles);

    p.save();
    p.setClipPath(bristles);
    p.setPen(QPen(QColor(0xb0, 0x74, 0x10), 1.8, Qt::SolidLine, Qt::RoundCap));
    for (qreal x : {-11.0, -4.0, 4.0, 11.0})
        p.drawLine(QPointF(x * 0.55, 6), QPointF(x * 1.15, 40));
    p.setPen(QPen(QColor(0x8a, 0x52, 0x1c), 2.6));
    p.drawLine(QPointF(-20, 16), QPointF(20, 16));
    p.restore();

    p.setPen(QPen(ink, ink_width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(0x8b, 0x4a, 0x1f));
    p.drawPath(band);
}

void draw_magnifier(QPainter& p) {
    const QPointF centre(25, 25);
    constexpr qreal ring_outer = 21, ring_width = 6.5;

    QPainterPath handle = segment({40.5, 40.5}, {56.5, 56.5}, 11);
    p.fillPath(handle, QColor(0x1f, 0x3a, 0x6e));
    p.fillPath(segment({38, 38}, {44, 44}, 8), QColor(0x12, 0x1f, 0x3f));

    QPainterPath ring;
    ring.addEllipse(centre, ring_outer, ring_outer);
    p.fillPath(ring, QColor(0x14, 0x21, 0x3d));

    QRadialGradient glass(centre - QPointF(5, 5), ring_outer);
    glass.setColorAt(0, QColor(0xe4, 0xf5, 0xff));
    glass.setColorAt(1, QColor(0x8c, 0xcf, 0xf5));
    QPainterPath lens;
    lens.addEllipse(centre, ring_outer - ring_width, ring_outer - ring_width);
    p.fillPath(lens, glass);

    QPainterPath glint(QPointF(centre.x() - 9, centre.y() + 1));
    glint.arcTo(QRectF(centre - QPointF(9, 9), QSizeF(18, 18)), 180, -70);
    p.fillPath(stroke(glint, 3.2), QColor(255, 255, 255, 230));
}

// ---- output ----

struct Glyph {
    // Base name of the PNG, without folder or extension.
    const char* file;
    // Start of the generated constant's name: BOLT gives BOLT_PNG. The second column of the names
    // table in glyph_source has to use the same word, or the generated source will not compile.
    const char* symbol;
    Drawing draw;
    // True sends the drawing through render_silhouette, which throws its colours away.
    bool silhouette;
};

QByteArray png_bytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG", 9);
    return bytes;
}

bool write_file(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// The base64 text as string literals of 100 characters, glued together by the compiler.
std::string literal(const QByteArray& png) {
    const QByteArray text = png.toBase64();
    std::string out;
    for (qsizetype at = 0; at < text.size(); at += 100)
        out += "\n    \"" + text.mid(at, 100).toStdString() + "\"";
    return out;
}

std::string glyph_source(const std::vector<std::pair<const Glyph*, QByteArray>>& pngs) {
    std::string out = "#include \"glyphs.h\"\n\n"
                      "// Written by draw_glyphs (ui/glyphs/redraw.sh); edit the drawings there, not this file.\n\n"
                      "namespace {\n\n";
    for (const auto& [glyph, png] : pngs)
        out += std::string("constexpr std::string_view ") + glyph->symbol + "_PNG =" + literal(png) + ";\n\n";
    out += "} // namespace\n\n";
    const char* names[][2] = {
        {"BROOM_B64", "BROOM"},     {"MAGNIFIER_B64", "MAGNIFIER"}, {"GLYPH_FOLDER", "FOLDER"},
        {"GLYPH_WINDOW", "WINDOW"}, {"GLYPH_BOLT", "BOLT"},         {"GLYPH_DOWNLOAD", "DOWNLOAD"},
        {"GLYPH_IMAGE", "IMAGE"},   {"GLYPH_CLOCK", "CLOCK"},       {"GLYPH_TRASH", "TRASH"},
        {"GLYPH_RECYCLE", "TRASH"}, {"GLYPH_BROWSER", "BROWSER"},   {"GLYPH_DELIVERY", "DELIVERY"},
        {"GLYPH_SHADER", "SHADER"}, {"GLYPH_REPORT", "REPORT"},     {"GLYPH_WINDOWS_OLD", "WINDOWS_OLD"},
    };
    for (const auto& [name, symbol] : names)
        out += std::string("const std::string_view ") + name + " = " + symbol + "_PNG;\n";
    out += "\n"
           "const std::array<std::pair<std::string_view, const std::string_view*>, 12> NAMED_GLYPHS{{\n"
           "    {\"folder\", &GLYPH_FOLDER},\n"
           "    {\"window\", &GLYPH_WINDOW},\n"
           "    {\"bolt\", &GLYPH_BOLT},\n"
           "    {\"download\", &GLYPH_DOWNLOAD},\n"
           "    {\"image\", &GLYPH_IMAGE},\n"
           "    {\"trash\", &GLYPH_RECYCLE},\n"
           "    {\"clock\", &GLYPH_CLOCK},\n"
           "    {\"browser\", &GLYPH_BROWSER},\n"
           "    {\"delivery\", &GLYPH_DELIVERY},\n"
           "    {\"shader\", &GLYPH_SHADER},\n"
           "    {\"report\", &GLYPH_REPORT},\n"
           "    {\"windows-old\", &GLYPH_WINDOWS_OLD},\n"
           "}};\n";
    return out;
}

void put16(QByteArray& out, quint16 v) {
    out.append(char(v & 0xff)).append(char(v >> 8));
}

void put32(QByteArray& out, quint32 v) {
    put16(out, quint16(v & 0xffff));
    put16(out, quint16(v >> 16));
}

// A 32-bit DIB as icons store it: bottom-up BGRA with a doubled height, then the 1-bit AND mask.
QByteArray icon_bitmap(const QImage& image) {
    const int w = image.width(), h = image.height();
    const int mask_stride = ((w + 31) / 32) * 4;
    QByteArray out;
    put32(out, 40);
    put32(out, quint32(w));
    put32(out, quint32(2 * h));
    put16(out, 1);
    put16(out, 32);
    put32(out, 0);
    put32(out, quint32(w * h * 4 + mask_stride * h));
    for (int i = 0; i < 4; ++i)
        put32(out, 0);
    for (int y = h - 1; y >= 0; --y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x)
            out.append(char(qBlue(line[x])))
                .append(char(qGreen(line[x])))
                .append(char(qRed(line[x])))
                .append(char(qAlpha(line[x])));
    }
    for (int y = h - 1; y >= 0; --y) {
        QByteArray row(mask_stride, '\0');
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x)
            if (qAlpha(line[x]) == 0)
                row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
        out.append(row);
    }
    return out;
}

// The 256 px image goes in as PNG, the smaller ones as bitmaps, the layout Windows' own icons use.
QByteArray icon_file(const Drawing& draw) {
    std::vector<std::pair<int, QByteArray>> images;
    for (int px : ICON_SIZES) {
        const QImage image = render(draw, px);
        images.emplace_back(px, px >= 256 ? png_bytes(image) : icon_bitmap(image));
    }
    QByteArray out;
    put16(out, 0);
    put16(out, 1);
    put16(out, quint16(images.size()));
    quint32 offset = quint32(6 + 16 * images.size());
    for (const auto& [px, data] : images) {
        out.append(char(px >= 256 ? 0 : px)).append(char(px >= 256 ? 0 : px)).append('\0').append('\0');
        put16(out, 1);
        put16(out, 32);
        put32(out, quint32(data.size()));
        put32(out, offset);
        offset += quint32(data.size());
    }
    for (const auto& [px, data] : images)
        out.append(data);
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw_glyphs <repository root>\n");
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    const QString png_dir = root.filePath("ui/glyphs/png");
    if (!QDir().mkpath(png_dir) || !QDir().mkpath(root.filePath("assets"))) {
        std::fprintf(stderr, "cannot create the output folders under %s\n", argv[1]);
        return 1;
    }

    const Glyph glyphs[] = {
        {"broom", "BROOM", draw_broom, false},
        {"magnifier", "MAGNIFIER", draw_magnifier, false},
        {"folder", "FOLDER", draw_folder, true},
        {"window", "WINDOW", draw_window, true},
        {"bolt", "BOLT", draw_bolt, true},
        {"download", "DOWNLOAD", draw_download, true},
        {"image", "IMAGE", draw_image, true},
        {"clock", "CLOCK", draw_clock, true},
        {"trash", "TRASH", draw_trash, true},
        {"browser", "BROWSER", draw_browser, true},
        {"delivery", "DELIVERY", draw_delivery, true},
        {"shader", "SHADER", draw_shader, true},
        {"report", "REPORT", draw_report, true},
        {"windows-old", "WINDOWS_OLD", draw_windows_old, true},
    };

    std::vector<std::pair<const Glyph*, QByteArray>> pngs;
    for (const Glyph& glyph : glyphs) {
        const QImage image = glyph.silhouette ? render_silhouette(glyph.draw) : render(glyph.draw, GLYPH_PX);
        QByteArray png = png_bytes(image);
        if (png.isEmpty() || !write_file(QDir(png_dir).filePath(QString::fromLatin1(glyph.file) + ".png"), png))
            return 1;
        pngs.emplace_back(&glyph, std::move(png));
    }

    const std::string source = glyph_source(pngs);
    if (!write_file(root.filePath("ui/glyphs/glyph_data.cpp"), QByteArray::fromStdString(source)))
        return 1;
    if (!write_file(root.filePath("assets/Dustrova.ico"), icon_file(draw_broom)))
        return 1;
    return 0;
}
