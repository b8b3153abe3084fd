// The platform's own loader on POSIX systems: dlopen and dlsym.
#include <dlfcn.h>

#include "module_loader.h"

namespace corvane::sim {

namespace {

void* openModule(const std::string& path, std::string& error) {
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* why = dlerror();
        error = why != nullptr ? why : "unknown error";
    }
    return module;
}

Proc findExport(void* module, const char* name) { return reinterpret_cast<Proc>(dlsym(module, name)); }

void closeModule(void* module) { dlclose(module); }

bool stillLoaded(const std::string& path) {
    void* module = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (module == nullptr) return false;
    dlclose(module);
    return true;
}

}  // namespace

const ModuleLoader nativeLoader{"Corvane.so", openModule, findExport, closeModule, stillLoaded};

}  // namespace corvane::sim
