// The platform's own loader on Windows: LoadLibraryW (the path, UTF-8, in UTF-16) and GetProcAddress.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "host_os.h"
#include "module_loader.h"

namespace corvane::sim {

namespace {

void* openModule(const std::string& path, std::string& error) {
    // No "cannot find DLL" dialog boxes: the failure is reported on the console instead.
    UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE module = LoadLibraryW(os::pathOf(path).c_str());
    DWORD code = GetLastError();
    SetErrorMode(previous);
    if (module == nullptr) error = os::systemMessage(code);
    return reinterpret_cast<void*>(module);
}

Proc findExport(void* module, const char* name) {
    return reinterpret_cast<Proc>(GetProcAddress(static_cast<HMODULE>(module), name));
}

void closeModule(void* module) { FreeLibrary(static_cast<HMODULE>(module)); }

bool stillLoaded(const std::string& path) { return GetModuleHandleW(os::pathOf(path).c_str()) != nullptr; }

}  // namespace

const ModuleLoader nativeLoader{"Corvane.dll", openModule, findExport, closeModule, stillLoaded, nullptr};

}  // namespace corvane::sim
