#include "module_api.h"

namespace corvane::sim {

void LoadedModule::load(const std::string& path, const std::string& shownPath) {
    std::string error;
    void* library = loader_.open(path, error);
    if (library == nullptr) throw ModuleError("cannot load module " + shownPath + ": " + error);

    ModuleApi api;
    const char* missing =
        lookUpEntryPoints(api, [this, library](const char* name) { return loader_.find(library, name); });
    if (missing != nullptr) {
        loader_.close(library);
        throw ModuleError("module " + shownPath + " does not export the entry point " + missing);
    }
    library_ = library;
    api_ = api;
}

void LoadedModule::unload() {
    if (library_ != nullptr) loader_.close(library_);
    library_ = nullptr;
    api_ = ModuleApi{};
}

}  // namespace corvane::sim
