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
