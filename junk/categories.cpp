#include "categories.h"

#include "locations.h"
#include "operations.h"

namespace junk {

// Plain function pointers and string views: the table is built at compile time and has nothing
// to destroy at exit, so a run still going while the process ends never meets a dead table.
const std::array<Category, 7> ITEMS = {{
    {"user_temp", "User Temp", [] { return dir_size(locations().user_temp); },
     [] { return clean_dir(locations().user_temp); }, true},
    {"win_temp", "Windows Temp", [] { return dir_size(locations().windows_temp); },
     [] { return clean_dir(locations().windows_temp); }, true},
    {"prefetch", "Prefetch", [] { return dir_size(locations().prefetch); },
     [] { return clean_dir(locations().prefetch); }, true},
    {"wu_cache", "Windows Update Cache", [] { return dir_size(locations().wu_cache); },
     [] { return clean_dir(locations().wu_cache); }, true},
    {"thumb", "Thumbnail Cache", [] { return thumbnail_size(locations().explorer_dir); },
     [] { return clean_thumbnails(locations().explorer_dir); }, true},
    {"recycle", "Recycle Bin", recycle_bin_size, empty_recycle_bin, false},
    {"recent", "Recent Files Log", [] { return dir_size(locations().recent_dir); },
     [] { return clean_dir(locations().recent_dir); }, true},
}};

} // namespace junk
