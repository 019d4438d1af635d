// DLLs that are not KnownDLLs, taken from System32 only: a program run with rights from a folder the
// user can write would otherwise load the user's copy of the DLL from beside itself.

#include "security_facts.h"

#include <windows.h>

namespace platform {

detail::Procedure detail::system_procedure(const wchar_t* dll, const char* procedure) {
    // Each module stays loaded for the life of the process, as an imported one would.
    const HMODULE module = LoadLibraryExW(dll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr)
        return nullptr;
    return reinterpret_cast<Procedure>(GetProcAddress(module, procedure));
}

} // namespace platform
