#include "appearance.h"

#include <string_view>

#if defined(__linux__)
#include <dlfcn.h>
#endif

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>
#include <QWidget>

#include "palette.h"

namespace ui {

void set_dark_appearance() {
    if (auto* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);

    QPalette dark;
    dark.setColor(QPalette::Window, colour(BG));
    dark.setColor(QPalette::WindowText, colour(TEXT));
    dark.setColor(QPalette::Base, colour(CARD));
    dark.setColor(QPalette::AlternateBase, colour(TRACK));
    dark.setColor(QPalette::Text, colour(TEXT));
    dark.setColor(QPalette::Button, colour(CARD));
    dark.setColor(QPalette::ButtonText, colour(TEXT));
    dark.setColor(QPalette::BrightText, colour(TEXT_BRIGHT));
    dark.setColor(QPalette::ToolTipBase, colour(CARD));
    dark.setColor(QPalette::ToolTipText, colour(TEXT));
    dark.setColor(QPalette::PlaceholderText, colour(TEXT_MUTED));
    dark.setColor(QPalette::Highlight, colour(CYAN));
    dark.setColor(QPalette::HighlightedText, colour(CYAN_DARK));
    dark.setColor(QPalette::Light, colour(CARD_BORDER));
    dark.setColor(QPalette::Midlight, colour(CARD_BORDER));
    dark.setColor(QPalette::Mid, colour(TRACK));
    dark.setColor(QPalette::Dark, colour(BG));
    dark.setColor(QPalette::Shadow, colour(BG));
    dark.setColor(QPalette::Disabled, QPalette::WindowText, colour(TEXT_MUTED));
    dark.setColor(QPalette::Disabled, QPalette::Text, colour(TEXT_MUTED));
    dark.setColor(QPalette::Disabled, QPalette::ButtonText, colour(TEXT_MUTED));
    QApplication::setPalette(dark);
}

void install_font_fallbacks() {
    // On Windows the named families exist and these lists are never consulted.
    QFont::insertSubstitutions(
        QString::fromLatin1(FONT_UI),
        {QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
    QFont::insertSubstitutions(
        QString::fromLatin1(FONT_MONO),
        {QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Noto Sans Mono"), QStringLiteral("Liberation Mono")});
    QFont::insertSubstitutions(
        QString::fromLatin1(FONT_EMOJI),
        {QStringLiteral("Noto Color Emoji"), QStringLiteral("Symbola"), QStringLiteral("DejaVu Sans")});
}

FontConfigurationLoad::FontConfigurationLoad() {
#if defined(__linux__)
    // Only the library the toolkit itself loaded: when it is not in the process, Qt does not use it.
    void* library = ::dlopen("libfontconfig.so.1", RTLD_LAZY | RTLD_NOLOAD);
    if (library == nullptr)
        return;
    using Init = int (*)();
    const auto init = reinterpret_cast<Init>(::dlsym(library, "FcInit"));
    if (init != nullptr)
        _thread = std::thread([init, library] {
            init(); // fontconfig keeps the configuration for the process; Qt's own FcInit then returns at once
            ::dlclose(library);
        });
    else
        ::dlclose(library);
#endif
}

void FontConfigurationLoad::join() {
    if (_thread.joinable())
        _thread.join();
}

QFont font(const char* family, int pixel_size, bool bold) {
    QFont f(QString::fromLatin1(family));
    f.setPixelSize(pixel_size);
    f.setBold(bold);
    if (std::string_view(family) == FONT_MONO) {
        // Sizes and log columns must line up even where no substitute is installed.
        f.setStyleHint(QFont::Monospace);
        f.setFixedPitch(true);
    }
    return f;
}

QColor colour(const char* hex) {
    return QColor(QString::fromLatin1(hex));
}

void set_text_colour(QWidget* widget, const char* hex) {
    QPalette p = widget->palette();
    const QColor c = colour(hex);
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::Text, c);
    p.setColor(QPalette::ButtonText, c);
    widget->setPalette(p);
}

QString text_colour(const QWidget* widget) {
    return widget->palette().color(QPalette::WindowText).name();
}

} // namespace ui
