// The module as the host sees it: the library and its sixteen entry points, looked up by
// their plain exported names through the program's module loader.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "loaders/module_loader.h"
#include "plugin/entry_points.h"
#include "plugin/module_view.h"
#include "plugin/sim_hooks.h"

namespace corvane::sim {

// The sixteen entry points, named and typed by the module's own list of them.
using ModuleApi = EntryPointTable;

// A module kept loaded from run to run, as --check keeps it for its scripts: unloading a
// library costs more than a short script's whole run. Between two runs the module runs what
// unloading it runs (SimHooks::unloading), its memory is put back as loading left it
// (ModuleLoader::rewind), and at the next load it runs what loading runs again
// (SimHooks::loadingAgain), in a run folder of the same path: what a fresh load there gives.
// Kept only where the loader can put the memory back and the module offers both hooks;
// otherwise each run loads and unloads its own.
class KeptModule {
public:
    explicit KeptModule(const ModuleLoader& loader) : loader_(loader) {}
    KeptModule(const KeptModule&) = delete;
    KeptModule& operator=(const KeptModule&) = delete;
    ~KeptModule();

    bool holds() const { return library_ != nullptr; }
    // The folder every run of the batch runs in (made by the first), emptied after each run.
    std::filesystem::path folder;
    // Set once a run could not keep its module: the platform's loader knows a library by its
    // path too, so the runs after it load their own, each in a folder of its own.
    bool off = false;

private:
    friend class LoadedModule;
    const ModuleLoader& loader_;
    void* library_ = nullptr;
    std::string path_;
    const SimHooks* hooks_ = nullptr;
};

// The loaded library; unloaded when this object goes (or handed back to KEPT, when given).
class LoadedModule {
public:
    explicit LoadedModule(const ModuleLoader& loader, KeptModule* kept = nullptr) : loader_(loader), kept_(kept) {}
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
    // Null, too, once the view no longer stands for the module (viewLost).
    const ModuleView* view() const {
        if (view_ == nullptr || *viewLost() != '\0') return nullptr;
        if (settleView_ != nullptr) settleView_();
        return view_;
    }
    // Why view() is null, as a run says it: the module offers no view, or one built from other
    // records than this corvane-sim's, which it leaves alone rather than read wrong numbers.
    std::string noViewReason() const;
    // Why the view does not stand for the module, when it is that of a copy run in lock-step
    // with the module (ModuleLoader::viewLost); empty while it does, and for other loaders.
    const char* viewLost() const {
        return loader_.viewLost != nullptr && library_ != nullptr ? loader_.viewLost(library_) : "";
    }
    // Between two calls: lets the module's flight recorder catch up, when the module has the
    // simulator's extras (the 32-bit Windows DLL and older modules have none).
    void waitForRecorder() const {
        if (waitForRecorder_ != nullptr) waitForRecorder_();
    }

private:
    bool canBeKept() const;

    const ModuleLoader& loader_;
    KeptModule* kept_;
    void* library_ = nullptr;
    std::string path_;
    const SimHooks* hooks_ = nullptr;
    ModuleApi api_;
    const ModuleView* view_ = nullptr;
    bool foreignView_ = false;  // the module offers a view whose layout is not this corvane-sim's
    void (*waitForRecorder_)() = nullptr;
    void (*settleView_)() = nullptr;
};

}  // namespace corvane::sim
