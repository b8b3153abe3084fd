/*
 * Binds a module's imports to the loader's own kernel32 and msvcrt tables by DLL and function
 * name, and ends the process from inside a module call.
 */
#include "system_dlls.h"

#include <unistd.h>

#include <strings.h>
#include <cstdio>
#include <cstring>

namespace corvane::sim::pe32 {

Address systemExport(const std::string& dll, const char* name) {
    struct Dll {
        const char* name;
        std::span<const SystemExport> (*exports)();
    };
    static constexpr Dll dlls[] = {{"kernel32", kernel32Exports}, {"msvcrt", msvcrtExports}};
    std::string stem = dll;
    // Example: "KERNEL32.DLL" becomes "KERNEL32", which matches "kernel32" whatever the letter
    // case.
    if (stem.size() > 4 && strcasecmp(stem.c_str() + stem.size() - 4, ".dll") == 0) stem.resize(stem.size() - 4);
    for (const Dll& d : dlls) {
        if (strcasecmp(d.name, stem.c_str()) != 0) continue;
        for (const SystemExport& e : d.exports()) {
            // Function names must match exactly, letter case included.
            if (std::strcmp(e.name, name) == 0) return e.address;
        }
    }
    return 0;
}

void endProcess(int status, const char* message) {
    // Standard output is flushed first, so the module's output comes before the message; _exit
    // then skips all destructors.
    std::fflush(stdout);
    std::fprintf(stderr, "corvane-sim: %s\n", message);
    std::fflush(stderr);
    _exit(status);
}

}  // namespace corvane::sim::pe32
