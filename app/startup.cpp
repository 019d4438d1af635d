/*
 * Covers the start-up steps around the application object: its arguments are built first, and
 * prepare_application runs once it exists.
 */
#include "startup.h"

#include <QFileInfo>

#include "appearance.h"
#include "locations.h"
#include "platform.h"

void prepare_application()
{
    // Resolved here, on the UI thread, before any worker can read them.
    junk::locations();
    ui::set_dark_appearance();
    ui::install_font_fallbacks();
}

ToolkitArguments toolkit_arguments(int argc, char** argv)
{
    // Static, because the returned struct keeps only a pointer to it.
    static char fallback[] = "Dustrova";
    ToolkitArguments arguments;
    // argv[1] stays null from the initializer, ending the list after one argument.
    arguments.argv[0] = argc > 0 && argv != nullptr && argv[0] != nullptr ? argv[0] : fallback;
    return arguments;
}

QString program_folder()
{
    const std::string exe = platform::executable_path();
    if (exe.empty())
        return {};
    return QFileInfo(QString::fromStdString(exe)).absolutePath();
}
