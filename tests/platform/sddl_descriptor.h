#pragma once

// A security descriptor made from SDDL text, for the tests that judge descriptors as Windows writes
// them. Windows only.

#include <string>

namespace testing_sddl {

inline constexpr const char* TRUSTED_INSTALLER = "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";

/// The SECURITY_DESCRIPTOR of `sddl` (ConvertStringSecurityDescriptorToSecurityDescriptorW); `sd` is
/// null when the text does not convert.
struct Descriptor {
    void* sd = nullptr;
    explicit Descriptor(const std::string& sddl);
    ~Descriptor();
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
};

} // namespace testing_sddl
