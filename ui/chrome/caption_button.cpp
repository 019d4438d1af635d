#include "caption_button.h"

#include <cmath>
#include <numbers>

#include <QFontInfo>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>

namespace chrome {

namespace {

QString glyph_text(CaptionGlyph glyph) {
    const char32_t code = static_cast<char32_t>(glyph);
    return QString::fromUcs4(&code, 1);
}

QString accessible_name(CaptionGlyph glyph) {
    switch (glyph) {
    case CaptionGlyph::gear:
        return QStringLiteral("Pengaturan");
    case CaptionGlyph::dash:
        return QStringLiteral("Minimalkan");
    case CaptionGlyph::cross:
        return QStringLiteral("Tutup");
    }
    return {};
}

QPainterPath gear_path(QPointF centre, qreal side) {
    const qreal body = side * 0.34;
    const qreal tip = side * 0.5;
    const qreal tooth = side * 0.2;
    QPainterPath gear;
    gear.addEllipse(centre, body, body);
    for (int i = 0; i < 8; ++i) {
        QPainterPath spoke;
        spoke.addRect(QRectF(-tooth / 2, -tip, tooth, tip - body + 1));
        QTransform turn;
        turn.translate(centre.x(), centre.y());
        turn.rotate(45.0 * i);
        gear = gear.united(turn.map(spoke));
    }
    QPainterPath hole;
    hole.addEllipse(centre, side * 0.15, side * 0.15);
    return gear.subtracted(hole);
}

} // namespace

bool font_has_glyph(const QFont& font, char32_t code) {
    if (QFontInfo(font).family().compare(font.family(), Qt::CaseInsensitive) != 0) {
        return false;
    }
    return QRawFont::fromFont(font).supportsCharacter(code);
}

void draw_caption_glyph(QPainter& painter, CaptionGlyph glyph, QPointF centre, qreal em, const QColor& colour) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // MDL2's chrome glyphs are about 10/16 of the em with hairline strokes; the gear fills more of it.
    const qreal side = std::round(em * 0.625);
    const qreal half = side / 2;
    switch (glyph) {
    case CaptionGlyph::dash: {
        // Snapped to whole pixels so the 1-pixel bar stays sharp.
        const QRectF bar(std::round(centre.x() - half), std::round(centre.y()), side, 1.0);
        painter.fillRect(bar, colour);
        break;
    }
    case CaptionGlyph::cross: {
        QPen pen(colour, 1.0);
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        const QPointF c(std::round(centre.x()) + 0.5, std::round(centre.y()) + 0.5);
        painter.drawLine(c + QPointF(-half, -half), c + QPointF(half, half));
        painter.drawLine(c + QPointF(-half, half), c + QPointF(half, -half));
        break;
    }
    case CaptionGlyph::gear:
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawPath(gear_path(centre, std::round(em * 0.875)));
        break;
    }
    painter.restore();
}

CaptionButton::CaptionButton(CaptionGlyph glyph, const QFont& font, const QColor& glyph_colour, const QColor& hover,
                             QSize size, QWidget* parent)
    : QAbstractButton(parent), _glyph(glyph), _glyph_colour(glyph_colour), _hover(hover), _size(size) {
    setFont(font);
    setFixedSize(size);
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setText(glyph_text(glyph));
    setAccessibleName(accessible_name(glyph));
    _from_font = font_has_glyph(font, static_cast<char32_t>(glyph));
}

void CaptionButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (underMouse() || isDown()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(_hover);
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }
    if (_from_font) {
        painter.setPen(_glyph_colour);
        painter.drawText(rect(), Qt::AlignCenter, text());
        return;
    }
    draw_caption_glyph(painter, _glyph, QRectF(rect()).center(), QFontInfo(font()).pixelSize(), _glyph_colour);
}

} // namespace chrome
