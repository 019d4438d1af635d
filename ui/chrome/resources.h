#pragma once

#include <QString>

namespace chrome {

inline constexpr const char* ICON_FILE = "Dustrova.ico";

// A file shipped with the program: `rel` joined to the folder of the executable, where the build and
// the installer put the icon.
QString resource_path(const QString& rel);

// Tests point resource_path at a folder of their own; the program never calls this.
void set_resource_folder_for_testing(const QString& folder);

} // namespace chrome
