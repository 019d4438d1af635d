// Off Windows every start is its own copy: there is no session's one copy to find or to ask.
#include "platform.h"

namespace platform {

bool signal_session_instance(const std::string&) {
    return false;
}

SessionClaim claim_session_instance(const std::string&, std::function<void()>) {
    return SessionClaim::first;
}

void release_session_instance() {}

} // namespace platform
