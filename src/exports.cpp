// The sixteen entry points the host calls (declared in plugin/entry_points.h). Each hands over to the module's own code; nothing
// is reported to the host and no exception leaves the module.
#include "plugin/beacons.h"
#include "plugin/controls.h"
#include "plugin/entry_points.h"
#include "plugin/frame.h"
#include "plugin/lifecycle.h"

using namespace corvane;

namespace {
constexpr int32_t pluginInterfaceVersion = 0x00020000;
}

void CORVANE_CALL Load() noexcept { loadSettingsIntoState(); }

void CORVANE_CALL Dispose() noexcept {
    try {
        disposeModule();
    } catch (...) {
        // Out of memory while formatting the settings: the file is left as it was.
    }
}

int32_t CORVANE_CALL GetPluginVersion() noexcept { return pluginInterfaceVersion; }

void CORVANE_CALL SetVehicleSpec(VehicleSpecRecord spec) noexcept { setVehicleSpec(spec); }

void CORVANE_CALL Initialize(int32_t) noexcept { initializeRun(); }

HandleCommand CORVANE_CALL Elapse(VehicleStateRecord state, int32_t* panel, int32_t* sound) noexcept {
    return runFrame(state, panel, sound);
}

void CORVANE_CALL SetPower(int32_t notch) noexcept { setPower(notch); }

void CORVANE_CALL SetBrake(int32_t notch) noexcept { setBrake(notch); }

void CORVANE_CALL SetReverser(int32_t position) noexcept { setReverser(position); }

void CORVANE_CALL KeyDown(int32_t key) noexcept { keyDown(key); }

void CORVANE_CALL KeyUp(int32_t key) noexcept { keyUp(key); }

void CORVANE_CALL HornBlow(int32_t) noexcept { hornBlow(); }

void CORVANE_CALL DoorOpen() noexcept { doorOpen(); }

void CORVANE_CALL DoorClose() noexcept { doorClose(); }

void CORVANE_CALL SetSignal(int32_t) noexcept {}

void CORVANE_CALL SetBeaconData(BeaconRecord beacon) noexcept { setBeaconData(beacon); }
