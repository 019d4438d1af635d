/*
 * Converts SDDL text into a security descriptor that Windows allocates and the object owns, until
 * its destructor gives the memory back with LocalFree.
 */
#include "sddl_descriptor.h"

#include <windows.h>
// The security headers need windows.h first.
#include <sddl.h>

#include "wide_text.h"

namespace testing_sddl {

Descriptor::Descriptor(const std::string& sddl) {
    PSECURITY_DESCRIPTOR made = nullptr;
    if (ConvertStringSecurityDescriptorToSecurityDescriptorW(platform::detail::to_wide(sddl).c_str(), SDDL_REVISION_1,
                                                             &made, nullptr))
        sd = made;
}

Descriptor::~Descriptor() {
    // LocalFree ignores null, so a failed conversion needs no check here.
    LocalFree(sd);
}

} // namespace testing_sddl
