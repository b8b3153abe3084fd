// The module as the host sees it: the library and its sixteen entry points, looked up by
// their plain exported names through the program's module loader.
#pragma once

#include <cstdint>
#include <string>

#include "loaders/module_loader.h"
#include "plugin/entry_points.h"

namespace corvane::sim {

// The sixteen entry points, named and typed by the module's own list of them.
using ModuleApi = EntryPointTable;

// The loaded library; unloaded when this object goes.
class LoadedModule {
public:
    explicit LoadedModule(const ModuleLoader& loader) : loader_(loader) {}
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;
    ~LoadedModule() { unload(); }

    // Loads the library at PATH and looks up all sixteen entry points; throws ModuleError
    // naming the module (as SHOWNPATH, the path the user knows) or the first missing entry point.
    void load(const std::string& path, const std::string& shownPath);
    void unload();
    bool loaded() const { return library_ != nullptr; }
    const ModuleApi& api() const { return api_; }

private:
    const ModuleLoader& loader_;
    void* library_ = nullptr;
    ModuleApi api_;
};

}  // namespace corvane::sim
