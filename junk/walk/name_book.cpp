#include "operations.h"

namespace junk {

bool NameBook::last_name_met(const PlaceId& id, std::uint64_t links) {
    const std::lock_guard lock(_mutex);
    const Key key{id};
    if (++_met[key] < links)
        return false;
    _met.erase(key);
    return true;
}

bool NameBook::first_meeting(const PlaceId& id) {
    const std::lock_guard lock(_mutex);
    return _met.try_emplace(Key{id}, 1).second;
}

void NameBook::clear() {
    const std::lock_guard lock(_mutex);
    _met.clear();
}

} // namespace junk
