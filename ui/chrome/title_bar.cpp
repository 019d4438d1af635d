#include "title_bar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>

#include "appearance.h"
#include "chrome_style.h"
#include "palette.h"

namespace chrome {

namespace {

QLabel* make_label(QWidget* parent, const QString& text, const QFont& f, const char* text_colour) {
    auto* label = new QLabel(text, parent);
    label->setFont(f);
    ui::set_text_colour(label, text_colour);
    return label;
}

} // namespace

TitleBar build_title_bar(QWidget* parent, const std::optional<QPixmap>& logo) {
    TitleBar t;
    t.bar = new QWidget(parent);
    style_frame(t.bar, "title_bar", ui::BG);
    auto* row = new QHBoxLayout(t.bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    t.left_group = new QWidget(t.bar);
    auto* left = new QHBoxLayout(t.left_group);
    left->setContentsMargins(18, 12, 18, 12);
    left->setSpacing(0);
    if (logo) {
        t.logo = new QLabel(t.left_group);
        t.logo->setPixmap(*logo);
    } else {
        t.logo = make_label(t.left_group, QStringLiteral("🧹"), ui::font(ui::FONT_EMOJI, 18), ui::TEXT_BRIGHT);
    }
    left->addWidget(t.logo);
    left->addSpacing(10);
    t.brand = make_label(t.left_group, QStringLiteral("Dustrova"), ui::font(ui::FONT_UI, 16, true), ui::TEXT_BRIGHT);
    left->addWidget(t.brand);
    t.subtitle = make_label(t.left_group, QStringLiteral("  (Smart Windows Cleaner)"), ui::font(ui::FONT_UI, 13),
                            ui::TEXT_MUTED);
    left->addWidget(t.subtitle);
    row->addWidget(t.left_group);
    row->addStretch(1);

    t.right_group = new QWidget(t.bar);
    // A press between the buttons stays in the right group instead of reaching the draggable bar.
    t.right_group->setAttribute(Qt::WA_NoMousePropagation);
    t.buttons = new QHBoxLayout(t.right_group);
    // One pixel around every button: the group's margins grow by one and neighbours sit two apart.
    t.buttons->setContentsMargins(1, 7, 7, 7);
    t.buttons->setSpacing(2);
    row->addWidget(t.right_group);

    t.line = new QFrame(parent);
    t.line->setFixedHeight(1);
    style_frame(t.line, "title_line", ui::TITLE_LINE);
    return t;
}

QList<QWidget*> TitleBar::drag_handles() const {
    return {bar, left_group, logo, brand, subtitle};
}

CaptionButton* make_caption_button(QWidget* parent, CaptionGlyph glyph, bool danger) {
    return new CaptionButton(glyph, ui::font(ui::FONT_MDL2, 12), ui::colour(ui::CTRL_ICON),
                             ui::colour(danger ? ui::CLOSE_HOVER : ui::CTRL_HOVER), QSize(44, 30), parent);
}

} // namespace chrome
