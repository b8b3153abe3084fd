// The module loader of corvane-sim-linked: the module's code is linked into the program, so
// "loading" the copy in the run folder runs what the platform runs when it maps the module
// (the settings record's start-up and the attach routine, which is told the copy's path as the
// module's own file), and the sixteen entry points are the linked-in functions of those names.
// The module's state starts from zero at every load, as in a freshly mapped library.
#include <cstdint>
#include <cstring>
#include <string>

#include "host_os.h"
#include "plugin/lifecycle.h"
#include "plugin/module_state.h"
#include "core/records.h"

using corvane::BeaconRecord;
using corvane::HandleCommand;
using corvane::VehicleSpecRecord;
using corvane::VehicleStateRecord;

extern "C" {
void Load() noexcept;
void Dispose() noexcept;
int32_t GetPluginVersion() noexcept;
void SetVehicleSpec(VehicleSpecRecord) noexcept;
void Initialize(int32_t) noexcept;
HandleCommand Elapse(VehicleStateRecord, int32_t*, int32_t*) noexcept;
void SetPower(int32_t) noexcept;
void SetBrake(int32_t) noexcept;
void SetReverser(int32_t) noexcept;
void KeyDown(int32_t) noexcept;
void KeyUp(int32_t) noexcept;
void HornBlow(int32_t) noexcept;
void DoorOpen() noexcept;
void DoorClose() noexcept;
void SetSignal(int32_t) noexcept;
void SetBeaconData(BeaconRecord) noexcept;
}

namespace {

std::string loadedFile;  // the module file the simulator loaded; empty when none is loaded
int loadedHandle;        // its address is the handle

template <typename Fn>
corvane::sim::os::Proc untyped(Fn* function) {
    return reinterpret_cast<corvane::sim::os::Proc>(function);
}

}  // namespace

// Takes the place of corvane::platform::moduleFilePath (the link wraps it): the module's own
// file is the one the simulator loaded.
extern "C" bool __wrap__ZN7corvane8platform14moduleFilePathEPcj(char* buffer, uint32_t size) {
    if (buffer == nullptr || size == 0) return false;
    buffer[0] = '\0';
    if (loadedFile.empty() || loadedFile.size() >= size) return false;
    std::memcpy(buffer, loadedFile.c_str(), loadedFile.size() + 1);
    return true;
}

namespace corvane::sim::os {

void* openLibrary(const std::string& path, std::string& error) {
    if (!loadedFile.empty()) {
        error = "the linked-in module is already loaded";
        return nullptr;
    }
    loadedFile = path;
    corvane::resetModuleState();
    try {
        corvane::staticStartup();
        corvane::attachModule();
    } catch (...) {
        // As in the module's own load routine: it runs on what it has.
    }
    if (corvane::modulePath[0] == '\0') {
        loadedFile.clear();
        error = "the linked-in module did not find its INI path (is moduleFilePath wrapped at link time?)";
        return nullptr;
    }
    return &loadedHandle;
}

Proc findExport(void* library, const char* name) {
    struct Export {
        const char* name;
        Proc function;
    };
    const Export exports[] = {
        {"Dispose", untyped(&Dispose)},
        {"DoorClose", untyped(&DoorClose)},
        {"DoorOpen", untyped(&DoorOpen)},
        {"Elapse", untyped(&Elapse)},
        {"GetPluginVersion", untyped(&GetPluginVersion)},
        {"HornBlow", untyped(&HornBlow)},
        {"Initialize", untyped(&Initialize)},
        {"KeyDown", untyped(&KeyDown)},
        {"KeyUp", untyped(&KeyUp)},
        {"Load", untyped(&Load)},
        {"SetBeaconData", untyped(&SetBeaconData)},
        {"SetBrake", untyped(&SetBrake)},
        {"SetPower", untyped(&SetPower)},
        {"SetReverser", untyped(&SetReverser)},
        {"SetSignal", untyped(&SetSignal)},
        {"SetVehicleSpec", untyped(&SetVehicleSpec)},
    };
    if (library != &loadedHandle) return nullptr;
    for (const Export& e : exports) {
        if (std::strcmp(e.name, name) == 0) return e.function;
    }
    return nullptr;
}

void closeLibrary(void* library) {
    // Nothing of the module runs at unload; the next load starts it afresh.
    if (library == &loadedHandle) loadedFile.clear();
}

}  // namespace corvane::sim::os
