// The sixteen entry points the host calls. Each hands over to the module's own code; nothing
// is reported to the host and no exception leaves the module.
#include "plugin/beacons.h"
#include "plugin/controls.h"
#include "plugin/frame.h"
#include "plugin/lifecycle.h"
#include "core/records.h"

#ifdef _WIN32
#define CORVANE_EXPORT extern "C"  // exported by name through Corvane.def
#else
#define CORVANE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

using namespace corvane;

namespace {
constexpr int32_t pluginInterfaceVersion = 0x00020000;
}

CORVANE_EXPORT void CORVANE_CALL Load() noexcept { loadSettingsIntoState(); }

CORVANE_EXPORT void CORVANE_CALL Dispose() noexcept {
    try {
        disposeModule();
    } catch (...) {
        // Out of memory while formatting the settings: the file is left as it was.
    }
}

CORVANE_EXPORT int32_t CORVANE_CALL GetPluginVersion() noexcept { return pluginInterfaceVersion; }

CORVANE_EXPORT void CORVANE_CALL SetVehicleSpec(VehicleSpecRecord spec) noexcept { setVehicleSpec(spec); }

CORVANE_EXPORT void CORVANE_CALL Initialize(int32_t) noexcept { initializeRun(); }

CORVANE_EXPORT HandleCommand CORVANE_CALL Elapse(VehicleStateRecord state, int32_t* panel, int32_t* sound) noexcept {
    return runFrame(state, panel, sound);
}

CORVANE_EXPORT void CORVANE_CALL SetPower(int32_t notch) noexcept { setPower(notch); }

CORVANE_EXPORT void CORVANE_CALL SetBrake(int32_t notch) noexcept { setBrake(notch); }

CORVANE_EXPORT void CORVANE_CALL SetReverser(int32_t position) noexcept { setReverser(position); }

CORVANE_EXPORT void CORVANE_CALL KeyDown(int32_t key) noexcept { keyDown(key); }

CORVANE_EXPORT void CORVANE_CALL KeyUp(int32_t key) noexcept { keyUp(key); }

CORVANE_EXPORT void CORVANE_CALL HornBlow(int32_t) noexcept { hornBlow(); }

CORVANE_EXPORT void CORVANE_CALL DoorOpen() noexcept { doorOpen(); }

CORVANE_EXPORT void CORVANE_CALL DoorClose() noexcept { doorClose(); }

CORVANE_EXPORT void CORVANE_CALL SetSignal(int32_t) noexcept {}

CORVANE_EXPORT void CORVANE_CALL SetBeaconData(BeaconRecord beacon) noexcept { setBeaconData(beacon); }
