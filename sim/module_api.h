// The module as the host sees it: the library and its sixteen entry points, looked up by
// their plain exported names.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "plugin/records.h"

namespace corvane::sim {

struct ModuleApi {
    void(CORVANE_CALL* Load)() = nullptr;
    void(CORVANE_CALL* Dispose)() = nullptr;
    int32_t(CORVANE_CALL* GetPluginVersion)() = nullptr;
    void(CORVANE_CALL* SetVehicleSpec)(VehicleSpecRecord) = nullptr;
    void(CORVANE_CALL* Initialize)(int32_t) = nullptr;
    HandleCommand(CORVANE_CALL* Elapse)(VehicleStateRecord, int32_t*, int32_t*) = nullptr;
    void(CORVANE_CALL* SetPower)(int32_t) = nullptr;
    void(CORVANE_CALL* SetBrake)(int32_t) = nullptr;
    void(CORVANE_CALL* SetReverser)(int32_t) = nullptr;
    void(CORVANE_CALL* KeyDown)(int32_t) = nullptr;
    void(CORVANE_CALL* KeyUp)(int32_t) = nullptr;
    void(CORVANE_CALL* HornBlow)(int32_t) = nullptr;
    void(CORVANE_CALL* DoorOpen)() = nullptr;
    void(CORVANE_CALL* DoorClose)() = nullptr;
    void(CORVANE_CALL* SetSignal)(int32_t) = nullptr;
    void(CORVANE_CALL* SetBeaconData)(BeaconRecord) = nullptr;
};

// A module that cannot be loaded or lacks an entry point (exit status 3).
struct ModuleError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The loaded library; unloaded when this object goes.
class LoadedModule {
public:
    LoadedModule() = default;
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
    void* library_ = nullptr;
    ModuleApi api_;
};

}  // namespace corvane::sim
