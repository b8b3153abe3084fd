// The module loader of corvane-sim-linked: the module's code is linked into the program, so
// "loading" the copy in the run folder runs what the platform runs when it maps the module
// (the settings record's start-up and the attach routine, given the copy's path as the
// module's own file), and the sixteen entry points are the linked-in functions of those names.
// The module's state starts from zero at every load, as in a freshly mapped library.
#include <cstdint>
#include <cstring>
#include <string>

#include "host_os.h"
#include "plugin/entry_points.h"
#include "plugin/lifecycle.h"
#include "plugin/module_state.h"

namespace {

std::string loadedFile;  // the module file the simulator loaded; empty when none is loaded
int loadedHandle;        // its address is the handle

template <typename Fn>
corvane::sim::os::Proc untyped(Fn* function) {
    return reinterpret_cast<corvane::sim::os::Proc>(function);
}

}  // namespace

namespace corvane::sim::os {

void* openLibrary(const std::string& path, std::string& error) {
    if (!loadedFile.empty()) {
        error = "the linked-in module is already loaded";
        return nullptr;
    }
    loadedFile = path;
    corvane::resetModuleState();
    corvane::staticStartup();  // as the module's own load routine
    corvane::attachModuleFile(path.c_str());
    if (corvane::modulePath[0] == '\0') {
        loadedFile.clear();
        error = "the linked-in module did not find its INI path (is the path too long?)";
        return nullptr;
    }
    return &loadedHandle;
}

Proc findExport(void* library, const char* name) {
    if (library != &loadedHandle) return nullptr;
#define CORVANE_LINKED_EXPORT(entryName, result, parameters) \
    if (std::strcmp(name, #entryName) == 0) return untyped(&::entryName);
    CORVANE_ENTRY_POINTS(CORVANE_LINKED_EXPORT)
#undef CORVANE_LINKED_EXPORT
    return nullptr;
}

void closeLibrary(void* library) {
    // Nothing of the module runs at unload; the next load starts it afresh.
    if (library == &loadedHandle) loadedFile.clear();
}

}  // namespace corvane::sim::os
