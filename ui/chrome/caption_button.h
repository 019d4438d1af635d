#pragma once

#include <QAbstractButton>
#include <QColor>

class QPainter;

namespace chrome {

// Caption glyphs of the "Segoe MDL2 Assets" font.
enum class CaptionGlyph : char32_t { gear = 0xE713, dash = 0xE921, cross = 0xE8BB };

// An icon-only caption button: the glyph from the MDL2 font where that font holds it, otherwise an
// equivalent drawn with the painter, so the button never shows an empty box.
class CaptionButton final : public QAbstractButton {
    Q_OBJECT

public:
    CaptionButton(CaptionGlyph glyph, const QFont& font, const QColor& glyph_colour, const QColor& hover, QSize size,
                  QWidget* parent = nullptr);

    CaptionGlyph glyph() const { return _glyph; }
    QColor hover_colour() const { return _hover; }
    bool glyph_from_font() const { return _from_font; }
    QSize sizeHint() const override { return _size; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CaptionGlyph _glyph;
    QColor _glyph_colour;
    QColor _hover;
    QSize _size;
    bool _from_font = false;
};

// True when `font`'s own family (not a substitute) is installed and holds `code`.
bool font_has_glyph(const QFont& font, char32_t code);

// Draws a stand-in for `glyph` in `colour`, sized like the MDL2 glyph of a font whose em is `em` pixels,
// centred on `centre`.
void draw_caption_glyph(QPainter& painter, CaptionGlyph glyph, QPointF centre, qreal em, const QColor& colour);

} // namespace chrome
