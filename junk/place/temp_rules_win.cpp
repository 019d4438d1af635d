// Windows keeps no shared temporary folder of every user's and service's: a profile's Temp is its own.

#include "temp_rules.h"

namespace junk {

SharedTempKeeps shared_temp_keeps(const FolderPlace&) {
    return {};
}

} // namespace junk
