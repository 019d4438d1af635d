// What vouches for a folder on Linux beyond the table: the table itself, whose only openings in the
// system tree are the acting user's home and the shared temporary folders.

#include "place_rules.h"

namespace junk {

Verdict system_vouches(const OpenPlace&, RowOwner, const OpenPlace&, const platform::TokenAccounts*) {
    return {};
}

} // namespace junk
