#include "module_api.h"

#include "host_os.h"

namespace corvane::sim {

namespace {

// Stores an untyped export in a typed entry-point slot.
template <typename Fn>
void bind(Fn& slot, os::Proc proc) {
    slot = reinterpret_cast<Fn>(proc);
}

}  // namespace

void LoadedModule::load(const std::string& path, const std::string& shownPath) {
    std::string error;
    void* library = os::openLibrary(path, error);
    if (library == nullptr) throw ModuleError("cannot load module " + shownPath + ": " + error);

    ModuleApi api;
    struct Entry {
        const char* name;
        void (*store)(ModuleApi&, os::Proc);
    };
    // Looked up in alphabetical order, the order of their ordinals.
    static constexpr Entry entries[] = {
        {"Dispose", [](ModuleApi& a, os::Proc p) { bind(a.Dispose, p); }},
        {"DoorClose", [](ModuleApi& a, os::Proc p) { bind(a.DoorClose, p); }},
        {"DoorOpen", [](ModuleApi& a, os::Proc p) { bind(a.DoorOpen, p); }},
        {"Elapse", [](ModuleApi& a, os::Proc p) { bind(a.Elapse, p); }},
        {"GetPluginVersion", [](ModuleApi& a, os::Proc p) { bind(a.GetPluginVersion, p); }},
        {"HornBlow", [](ModuleApi& a, os::Proc p) { bind(a.HornBlow, p); }},
        {"Initialize", [](ModuleApi& a, os::Proc p) { bind(a.Initialize, p); }},
        {"KeyDown", [](ModuleApi& a, os::Proc p) { bind(a.KeyDown, p); }},
        {"KeyUp", [](ModuleApi& a, os::Proc p) { bind(a.KeyUp, p); }},
        {"Load", [](ModuleApi& a, os::Proc p) { bind(a.Load, p); }},
        {"SetBeaconData", [](ModuleApi& a, os::Proc p) { bind(a.SetBeaconData, p); }},
        {"SetBrake", [](ModuleApi& a, os::Proc p) { bind(a.SetBrake, p); }},
        {"SetPower", [](ModuleApi& a, os::Proc p) { bind(a.SetPower, p); }},
        {"SetReverser", [](ModuleApi& a, os::Proc p) { bind(a.SetReverser, p); }},
        {"SetSignal", [](ModuleApi& a, os::Proc p) { bind(a.SetSignal, p); }},
        {"SetVehicleSpec", [](ModuleApi& a, os::Proc p) { bind(a.SetVehicleSpec, p); }},
    };
    for (const Entry& entry : entries) {
        os::Proc proc = os::findExport(library, entry.name);
        if (proc == nullptr) {
            os::closeLibrary(library);
            throw ModuleError("module " + shownPath + " does not export the entry point " + entry.name);
        }
        entry.store(api, proc);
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
