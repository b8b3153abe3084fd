#include "module_api.h"

#include "host_os.h"

namespace corvane::sim {

void LoadedModule::load(const std::string& path, const std::string& shownPath) {
    std::string error;
    void* library = os::openLibrary(path, error);
    if (library == nullptr) throw ModuleError("cannot load module " + shownPath + ": " + error);

    ModuleApi api;
    const char* missing = lookUpEntryPoints(api, [library](const char* name) { return os::findExport(library, name); });
    if (missing != nullptr) {
        os::closeLibrary(library);
        throw ModuleError("module " + shownPath + " does not export the entry point " + missing);
    }
    library_ = library;
    api_ = api;
}

void LoadedModule::unload() {
    if (library_ != nullptr) os::closeLibrary(library_);
    library_ = nullptr;
    api_ = ModuleApi{};
}

}  // namespace corvane::sim
