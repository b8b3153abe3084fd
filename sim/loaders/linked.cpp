// The module's code linked into the program: "loading" the module file at a path runs what the
// platform runs when it maps the module (the settings record's start-up and the attach routine,
// given that path as the module's own file, so it reads the INI file beside it), and the
// exports are the linked-in entry points of those names (src/exports.cpp). The module's state
// starts from zero at every load, as in a freshly mapped library; there is one module state
// in the process, so one module at a time.
#include <cstring>

#include "module_loader.h"
#include "plugin/entry_points.h"
#include "plugin/lifecycle.h"
#include "plugin/module_state.h"
#include "plugin/sim_hooks.h"

namespace corvane::sim {

namespace {

bool loaded = false;
int loadedHandle;  // its address is the handle

void* openModule(const std::string& path, std::string& error) {
    if (loaded) {
        error = "the linked-in module is already loaded";
        return nullptr;
    }
    resetModuleState();
    staticStartup();  // as the module's own load routine
    attachModuleFile(path.c_str());
    if (modulePath[0] == '\0') {
        error = "the linked-in module did not find its INI path (is the path too long?)";
        return nullptr;
    }
    loaded = true;
    return &loadedHandle;
}

template <typename Fn>
Proc untyped(Fn* function) {
    return reinterpret_cast<Proc>(function);
}

Proc findExport(void* module, const char* name) {
    if (module != &loadedHandle) return nullptr;
#define CORVANE_LINKED_EXPORT(entryName, result, parameters) \
    if (std::strcmp(name, #entryName) == 0) return untyped(&::entryName);
    CORVANE_ENTRY_POINTS(CORVANE_LINKED_EXPORT)
#undef CORVANE_LINKED_EXPORT
    if (std::strcmp(name, "CorvaneSimHooks") == 0) return untyped(&::CorvaneSimHooks);
    return nullptr;
}

// Nothing of the module runs at unload; the next load starts it afresh.
void closeModule(void* module) {
    if (module == &loadedHandle) loaded = false;
}

// Nothing stays: the next load starts from zero.
bool stillLoaded(const std::string&) { return false; }

}  // namespace

#ifdef _WIN32
const ModuleLoader linkedLoader{"Corvane.dll", openModule, findExport, closeModule, stillLoaded, nullptr};
#else
const ModuleLoader linkedLoader{"Corvane.so", openModule, findExport, closeModule, stillLoaded, nullptr};
#endif

}  // namespace corvane::sim
