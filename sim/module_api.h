// The module as the host sees it: the library and its sixteen entry points, looked up by
// their plain exported names through the program's module loader.
#pragma once

#include <cstdint>
#include <string>

#include "loaders/module_loader.h"
#include "plugin/entry_points.h"
#include "plugin/module_view.h"
#include "plugin/sim_hooks.h"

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
    // The module's decisions after the last call, when the module offers them (not the 32-bit
    // Windows DLL, nor a module built from other sources of the state records); else null.
    // Settled first: the values the frame works out only on demand are brought up to date.
    const ModuleView* view() const {
        if (settleView_ != nullptr) settleView_();
        return view_;
    }
    // Between two calls: lets the module's flight recorder catch up, when the module has the
    // simulator's extras (the 32-bit Windows DLL and older modules have none).
    void waitForRecorder() const {
        if (waitForRecorder_ != nullptr) waitForRecorder_();
    }

private:
    const ModuleLoader& loader_;
    void* library_ = nullptr;
    ModuleApi api_;
    const ModuleView* view_ = nullptr;
    void (*waitForRecorder_)() = nullptr;
    void (*settleView_)() = nullptr;
};

}  // namespace corvane::sim
