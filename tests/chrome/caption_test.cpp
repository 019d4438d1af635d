/*
 * Checks the caption buttons and the title bar by measuring what they draw and how they are laid
 * out. render() paints one button over a known background and ink() reduces the picture to the
 * bounding box of what was painted, so glyph shape and centring become numbers. The title bar
 * tests read the built widgets, mostly through DustrovaProbe, and the layout test shows the window
 * before it compares geometry. Shape rules apply only where the button paints its glyph itself
 * instead of taking it from a font.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QSet>

#include "appearance.h"
#include "chrome/caption_button.h"
#include "chrome/settings_overlay.h"
#include "chrome/title_bar.h"
#include "dustrova.h"
#include "palette.h"
#include "platform/platform.h"
#include "probe.h"

namespace {

// Bounding box of the pixels that differ clearly from the button's background.
QRect ink(const QImage& image, QColor background) {
    // Uniting a null rectangle with another gives the other, so the first differing pixel becomes
    // the whole box. With no such pixel the box stays empty, which callers test with isEmpty().
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int diff = std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                             std::abs(c.blue() - background.blue());
            // The channel differences are summed: a pixel off by 31 in each channel counts (93),
            // one off by 30 in each does not (90). Faint antialiased edges therefore stay out of
            // the box.
            if (diff > 90) {
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    return box;
}

// DrawChildren without DrawWindowBackground keeps Qt from filling in the widget's own background,
// so pixels the button leaves alone keep `background` and ink() can compare against it.
QImage render(QWidget* button, QColor background) {
    QImage image(button->size(), QImage::Format_RGB32);
    image.fill(background);
    button->render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}

TEST(CaptionButtons, EveryGlyphIsDrawnWithTheRightShape) {
    Dustrova host;
    host.toggle_settings();
    const QColor bg = ui::colour(ui::BG);
    struct Case {
        const char* name;
        chrome::CaptionButton* button;
        chrome::CaptionGlyph glyph;
    };
    const Case cases[] = {{"settings", host.settings_btn, chrome::CaptionGlyph::gear},
                          {"minimize", host.min_btn, chrome::CaptionGlyph::dash},
                          {"close", host.close_btn, chrome::CaptionGlyph::cross},
                          {"card close", host.settings_overlay->close_button(), chrome::CaptionGlyph::cross}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.button->glyph(), c.glyph);
        const QRect box = ink(render(c.button, bg), bg);
        ASSERT_FALSE(box.isEmpty()) << "nothing drawn";
        // Centred on the button, and much smaller than it: a glyph, not the outline of a missing one.
        EXPECT_NEAR(box.center().x(), c.button->width() / 2, 2);
        EXPECT_NEAR(box.center().y(), c.button->height() / 2, 2);
        EXPECT_LT(box.height(), c.button->height() / 2);
        // A glyph taken from the font has whatever outline that font gives it, so only the
        // position and size checks above hold for it.
        if (c.button->glyph_from_font()) {
            continue;
        }
        switch (c.glyph) {
        case chrome::CaptionGlyph::dash:
            EXPECT_GE(box.width(), 6);
            EXPECT_LE(box.height(), 2);
            break;
        case chrome::CaptionGlyph::cross: {
            EXPECT_NEAR(box.width(), box.height(), 1);
            const QImage image = render(c.button, bg);
            // Ink at the corners and the middle of the box, none at the middle of its edges.
            EXPECT_FALSE(ink(image.copy(box.left(), box.top(), 2, 2), bg).isEmpty());
            EXPECT_FALSE(ink(image.copy(box.center().x() - 1, box.center().y() - 1, 3, 3), bg).isEmpty());
            // This strip tells a cross from a box or a plus sign, both of which have ink at the
            // middle of the top edge. copy() moves the cut-out to (0, 0), so only the emptiness of
            // the result means anything, not its position.
            EXPECT_TRUE(ink(image.copy(box.center().x() - 1, box.top(), 3, 1), bg).isEmpty());
            break;
        }
        case chrome::CaptionGlyph::gear: {
            EXPECT_NEAR(box.width(), box.height(), 1);
            EXPECT_GE(box.width(), 8);
            // The hole in the middle of the gear.
            const QImage image = render(c.button, bg);
            EXPECT_TRUE(ink(image.copy(box.center().x(), box.center().y(), 1, 1), bg).isEmpty());
            break;
        }
        }
    }
}

TEST(CaptionButtons, WithoutTheCaptionFontTheGlyphsAreDrawnNotTypeset) {
    // The Windows glyph font is absent on this system; a substitute's empty box must never be shown.
    const QFont mdl2 = ui::font(ui::FONT_MDL2, 12);
    if (chrome::font_has_glyph(mdl2, 0xE921)) {
        GTEST_SKIP() << "Segoe MDL2 Assets is installed here";
    }
    Dustrova host;
    for (chrome::CaptionButton* b : {host.settings_btn, host.min_btn, host.close_btn}) {
        EXPECT_FALSE(b->glyph_from_font());
    }
    EXPECT_FALSE(chrome::font_has_glyph(QFont(QStringLiteral("DejaVu Sans")), 0xE713));
    // The letter is the counter-check: without it, a font_has_glyph() that answered false to
    // everything would pass.
    EXPECT_TRUE(chrome::font_has_glyph(QFont(QStringLiteral("DejaVu Sans")), U'A'));
}

TEST(CaptionButtons, HoverFillsWithTheButtonsHoverColour) {
    Dustrova host;
    host.toggle_settings();
    struct Case {
        chrome::CaptionButton* button;
        const char* hover;
    };
    const Case cases[] = {{host.settings_btn, ui::CTRL_HOVER},
                          {host.min_btn, ui::CTRL_HOVER},
                          {host.close_btn, ui::CLOSE_HOVER},
                          {host.settings_overlay->close_button(), ui::CLOSE_HOVER}};
    const QColor bg = ui::colour(ui::BG);
    for (const Case& c : cases) {
        EXPECT_EQ(c.button->hover_colour(), ui::colour(c.hover));
        EXPECT_EQ(render(c.button, bg).pixelColor(4, c.button->height() / 2), bg);
        // No real pointer is involved: the attribute alone makes the widget count as hovered for
        // the next render. Column 4 lies left of the centred glyph, so the sample reads the fill
        // and not the glyph.
        c.button->setAttribute(Qt::WA_UnderMouse);
        EXPECT_EQ(render(c.button, bg).pixelColor(4, c.button->height() / 2), ui::colour(c.hover));
        // The rounded corner stays the bar's colour.
        EXPECT_EQ(render(c.button, bg).pixelColor(0, 0), bg);
        c.button->setAttribute(Qt::WA_UnderMouse, false);
    }
}

TEST(TitleBar, HoldsTheBrandTheButtonsInOrderAndTheLine) {
    Dustrova host;
    DustrovaProbe probe{host};
    host.show();
    EXPECT_TRUE(host.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(bool(host.windowFlags() & Qt::WindowMinimizeButtonHint), platform::is_windows())
        << "the hint is for Windows only";
    // A work area lower than the window (Wine's 1024 × 768 desktop) takes height off the log only.
    EXPECT_EQ(host.width(), 560);
    // A work area 1040 high leaves the full 778, one 728 high gives a window of 728.
    EXPECT_EQ(host.height(), std::min(778, chrome::work_area(&host).height));
    EXPECT_EQ(host.minimumSize(), host.maximumSize());

    EXPECT_EQ(probe.title().brand->text(), QStringLiteral("Dustrova"));
    EXPECT_EQ(probe.title().subtitle->text(), QStringLiteral("  (Smart Windows Cleaner)"));
    EXPECT_TRUE(probe.title().logo->text().isEmpty()) << "the broom picture, not the fallback";
    EXPECT_FALSE(probe.title().logo->pixmap().isNull());
    EXPECT_EQ(ui::text_colour(probe.title().brand), QString::fromLatin1(ui::TEXT_BRIGHT));
    EXPECT_EQ(ui::text_colour(probe.title().subtitle), QString::fromLatin1(ui::TEXT_MUTED));

    const QList<chrome::CaptionButton*> buttons = {host.settings_btn, host.min_btn, host.close_btn};
    QSet<QString> names;
    for (int i = 0; i < buttons.size(); ++i) {
        EXPECT_EQ(buttons[i]->size(), QSize(44, 30));
        EXPECT_EQ(probe.title().buttons->indexOf(buttons[i]), i);
        EXPECT_FALSE(buttons[i]->accessibleName().isEmpty());
        names.insert(buttons[i]->accessibleName());
        if (i > 0) {
            // QRect::right() is the last pixel inside the rectangle, hence the extra 1: a 44 px
            // button at x = 1 ends at 44, and with the next one at 47 the gap is 47 - 44 - 1 = 2.
            EXPECT_EQ(buttons[i]->x() - buttons[i - 1]->geometry().right() - 1, 2) << "one pixel each side";
        }
    }
    // The set drops duplicates, so two buttons sharing an accessible name would leave fewer than
    // three.
    EXPECT_EQ(names.size(), 3);
    EXPECT_EQ(probe.title().right_group->width() - host.close_btn->geometry().right() - 1, 7);
    // The group's right edge, mapped to window coordinates, must meet the window's edge, so the 7
    // px above are the whole distance from the close button to that edge.
    EXPECT_EQ(probe.title().right_group->mapTo(&host, QPoint(probe.title().right_group->width(), 0)).x(), 560);

    EXPECT_EQ(probe.title().line->height(), 1);
    EXPECT_EQ(probe.title().line->width(), 560);
    EXPECT_EQ(probe.title().line->y(), probe.title().bar->geometry().bottom() + 1);
    // Built first, above the panel.
    EXPECT_EQ(probe.root()->itemAt(0)->widget(), probe.title().bar);
    EXPECT_EQ(probe.root()->itemAt(1)->widget(), probe.title().line);
    EXPECT_EQ(probe.content()->y(), probe.title().line->y() + 1);
}

TEST(TitleBar, WithoutThePicturesTheLogoIsTheBroomCharacter) {
    GlyphApi none;
    // An empty optional stands for a picture that could not be made. The stub has to be in place
    // before the window is constructed, because it is passed to the constructor.
    none.make = [](std::string_view, int, qreal) { return std::optional<QPixmap>(); };
    Dustrova host(none);
    DustrovaProbe probe{host};
    EXPECT_EQ(probe.title().logo->text(), QStringLiteral("🧹"));
}

TEST(TitleBar, ShowsTheLogoPictureWhenThereIsOne) {
    QWidget parent;
    QPixmap logo(22, 22);
    logo.fill(Qt::yellow);
    const chrome::TitleBar bar = chrome::build_title_bar(&parent, logo);
    EXPECT_TRUE(bar.logo->text().isEmpty());
    EXPECT_EQ(bar.logo->pixmap().size(), QSize(22, 22));
}

} // namespace
