#include "platform.h"

#include <bit>

#include <windows.h>

namespace platform {

int process_cpu_count() {
    const HANDLE process = ::GetCurrentProcess();
    // A process in one group has its mask there; one that spans several groups gets no mask, and
    // then may run on every active processor of those groups.
    DWORD_PTR mask = 0, system_mask = 0;
    if (::GetProcessAffinityMask(process, &mask, &system_mask) && mask != 0)
        return std::popcount(static_cast<std::uint64_t>(mask));
    USHORT groups[64];
    USHORT count = 64;
    if (!::GetProcessGroupAffinity(process, &count, groups))
        return 0;
    int cpus = 0;
    for (USHORT i = 0; i < count; ++i)
        cpus += static_cast<int>(::GetActiveProcessorCount(groups[i]));
    return cpus;
}

} // namespace platform
