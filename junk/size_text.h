#pragma once

#include <string>

namespace junk {

/// The one way a byte count is shown anywhere: powers of 1024, "B" whole, "KB"/"MB" with one
/// decimal, "GB"/"TB" with two. Fractional counts are accepted (count-up animations pass them).
/// The unit is picked on the unrounded value, so 1048575 reads "1024.0 KB".
std::string human_size(double n);

} // namespace junk
