#include "startup.h"

#include <cstring>

#include <QFileInfo>
#include <QLoggingCategory>

#include "appearance.h"
#include "first_frame.h"
#include "locations.h"
#include "platform.h"

void prepare_application() {
    // Resolved here, on the UI thread, before any worker can read them.
    junk::locations();
    ui::set_dark_appearance();
    ui::install_font_fallbacks();
}

ToolkitArguments toolkit_arguments(int argc, char** argv) {
    static char fallback[] = "Dustrova";
    ToolkitArguments arguments;
    arguments.argv[0] = argc > 0 && argv != nullptr && argv[0] != nullptr ? argv[0] : fallback;
    return arguments;
}

QString program_folder() {
    const std::string exe = platform::executable_path();
    if (exe.empty())
        return {};
    return QFileInfo(QString::fromStdString(exe)).absolutePath();
}

namespace {

// Runs in place of Qt's own filter, which applies the rules: this one never reads them.
void built_in_levels(QLoggingCategory* category) {
    const char* name = category->categoryName();
    const bool qt = name != nullptr && (std::strcmp(name, "qt") == 0 || std::strncmp(name, "qt.", 3) == 0);
    category->setEnabled(QtDebugMsg, !qt);
    category->setEnabled(QtInfoMsg, true);
    category->setEnabled(QtWarningMsg, true);
    category->setEnabled(QtCriticalMsg, true);
}

} // namespace

void ignore_logging_rules() {
    QLoggingCategory::installFilter(built_in_levels);
}

void quit_on_first_frame_if_asked(bool with_rights) {
    if (!with_rights && ui::quit_on_first_frame_asked())
        ui::quit_on_first_frame();
}
