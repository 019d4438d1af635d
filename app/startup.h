#pragma once

// What the program does before its window exists: resolve the junk locations once from the
// environment, give the toolkit its dark appearance and the font fallbacks. The application
// object must exist already.
void prepare_application();
