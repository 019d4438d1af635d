// What an open place does the same on every system; opening and closing are each system's own.

#include "place.h"

#include <utility>

namespace junk {

OpenPlace::~OpenPlace() {
    close();
}

OpenPlace::OpenPlace(OpenPlace&& other) noexcept
    : _handle(other._handle), _id(other._id), _final_path(std::move(other._final_path)), _remote(other._remote),
      _mount(other._mount) {
    other._handle = CLOSED;
}

OpenPlace& OpenPlace::operator=(OpenPlace&& other) noexcept {
    if (this != &other) {
        close();
        _handle = other._handle;
        _id = other._id;
        _final_path = std::move(other._final_path);
        _remote = other._remote;
        _mount = other._mount;
        other._handle = CLOSED;
    }
    return *this;
}

} // namespace junk
