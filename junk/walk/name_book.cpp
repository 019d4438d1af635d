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
    std::uint64_t& word = _seen[{id.volume, id.file_high, id.file_low >> 9}][(id.file_low >> 6) & 7];
    const std::uint64_t bit = std::uint64_t{1} << (id.file_low & 63);
    if (word & bit)
        return false;
    word |= bit;
    return true;
}

void NameBook::clear() {
    const std::lock_guard lock(_mutex);
    _met.clear();
    _seen.clear();
}

} // namespace junk
