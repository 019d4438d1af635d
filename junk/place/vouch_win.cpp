// What vouches for a folder on Windows beyond the table.

#include "place_rules.h"

namespace junk {

bool system_vouches(const OpenPlace&, RowOwner) {
    return true;
}

} // namespace junk
