#include "module_api.h"

#include <cstddef>

#include "plugin/module_view_layout.h"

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
    // The simulator's extras are optional: a module without them is driven without them.
    using HooksExport = const SimHooks* (*)();
    if (auto hooksExport = reinterpret_cast<HooksExport>(loader_.find(library, "CorvaneSimHooks"))) {
        const SimHooks* hooks = hooksExport();
        if (hooks != nullptr && hooks->size >= offsetof(SimHooks, view) + sizeof hooks->view && hooks->view) {
            const ModuleView* view = hooks->view();
            if (view != nullptr && view->size >= sizeof(ModuleView) && view->layout == moduleViewLayout()) view_ = view;
        }
        if (view_ != nullptr && hooks->size >= offsetof(SimHooks, settleView) + sizeof hooks->settleView) {
            settleView_ = hooks->settleView;
        }
        if (hooks != nullptr && hooks->size >= offsetof(SimHooks, waitForRecorder) + sizeof hooks->waitForRecorder) {
            waitForRecorder_ = hooks->waitForRecorder;
        }
    }
}

void LoadedModule::unload() {
    if (library_ != nullptr) loader_.close(library_);
    library_ = nullptr;
    api_ = ModuleApi{};
    view_ = nullptr;
    waitForRecorder_ = nullptr;
    settleView_ = nullptr;
}

}  // namespace corvane::sim
