// The system DLLs as the loader provides them: for each DLL a plain table of the functions
// (and data) it offers, looked up by name when a module's imports are bound. A function is
// added or dropped by adding or dropping its line in kernel32.cpp or msvcrt.cpp.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "windows_call.h"

namespace corvane::sim::pe32 {

struct SystemExport {
    const char* name;
    Address address;  // the function, or the variable of a data import
};

// The address bound to the import NAME of DLL (its name in any letter case, with or without
// ".dll"); 0 if the loader does not provide it.
Address systemExport(const std::string& dll, const char* name);

std::span<const SystemExport> kernel32Exports();
std::span<const SystemExport> msvcrtExports();

template <typename Fn>
Address functionAddress(Fn* function) {
    return static_cast<Address>(reinterpret_cast<uintptr_t>(function));
}

// Ends the process with a message on standard error, for a module that does what a single-
// threaded Windows process would never return from (or asks the runtime to end it). Nothing
// may unwind through the module's frames, so this is the one way out from inside a call.
[[noreturn]] void endProcess(int status, const char* message);

}  // namespace corvane::sim::pe32
