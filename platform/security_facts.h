#pragma once

// A security descriptor read into the platform interface's terms, for the Win32 code of this folder.
// Windows only; not part of the platform interface.

#include <memory>
#include <string>

#include "platform.h"

namespace platform::detail {

/// CloseHandle, for a handle that is neither null nor INVALID_HANDLE_VALUE.
void close_handle(void* handle);
/// LocalFree, for what Win32 allocated on the caller's behalf.
void local_free(void* memory);

struct HandleCloser {
    void operator()(void* handle) const { close_handle(handle); }
};
/// An owned HANDLE.
using Handle = std::unique_ptr<void, HandleCloser>;

struct LocalFreer {
    void operator()(void* memory) const { local_free(memory); }
};

/// A SID as its text ("S-1-5-32-544"); "" for a null SID or on failure.
std::string sid_text(void* sid);

/// Owner and access list of the SECURITY_DESCRIPTOR in memory; `readable` false when either cannot be read.
SecurityFacts security_facts_of(const void* security_descriptor, bool& readable);

} // namespace platform::detail

namespace platform::detail {

/// A procedure of a DLL that is not one of the system's KnownDLLs, loaded on first use from System32
/// alone (LoadLibraryExW with LOAD_LIBRARY_SEARCH_SYSTEM32): the loader would take a DLL of that name
/// from the program's own folder first, and a copy there may be the user's. Null when it cannot be had.
using Procedure = void (*)();
Procedure system_procedure(const wchar_t* dll, const char* procedure);

} // namespace platform::detail
