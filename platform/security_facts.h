#pragma once

// A security descriptor read into the platform interface's terms, for the Win32 code of this folder.
// Windows only; not part of the platform interface.

#include "platform.h"

namespace platform::detail {

/// Owner and access list of the SECURITY_DESCRIPTOR in memory; `readable` false when either cannot be read.
SecurityFacts security_facts_of(const void* security_descriptor, bool& readable);

} // namespace platform::detail
