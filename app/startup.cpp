#include "startup.h"

#include "appearance.h"
#include "locations.h"

void prepare_application()
{
    // Resolved here, on the UI thread, before any worker can read them.
    junk::locations();
    ui::set_dark_appearance();
    ui::install_font_fallbacks();
}

ToolkitArguments toolkit_arguments(int argc, char** argv)
{
    static char fallback[] = "Dustrova";
    ToolkitArguments arguments;
    arguments.argv[0] = argc > 0 && argv != nullptr && argv[0] != nullptr ? argv[0] : fallback;
    return arguments;
}
