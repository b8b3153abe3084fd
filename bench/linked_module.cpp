/*
 * Hands out a table of entry points for the supervision code linked into the benchmark, each
 * forwarding to the plugin's own function, after putting the process's one module state back to
 * zero and running start-up and the attach routine for the given module file.
 */
#include "linked_module.h"

#include "plugin/beacons.h"
#include "plugin/controls.h"
#include "plugin/frame.h"
#include "plugin/lifecycle.h"
#include "plugin/module_state.h"

namespace corvane::bench {

namespace {

EntryPoints linkedEntries() {
    EntryPoints e{};
    e.Load = [] { loadSettingsIntoState(); };
    e.SetVehicleSpec = [](VehicleSpecRecord spec) { setVehicleSpec(spec); };
    // The argument Initialize gets is dropped, as is HornBlow's below.
    e.Initialize = [](int32_t) { initializeRun(); };
    e.Elapse = [](VehicleStateRecord state, int32_t* panel, int32_t* sound) { return runFrame(state, panel, sound); };
    e.SetPower = [](int32_t notch) { setPower(notch); };
    e.SetBrake = [](int32_t notch) { setBrake(notch); };
    e.SetReverser = [](int32_t position) { setReverser(position); };
    e.KeyDown = [](int32_t key) { keyDown(key); };
    e.KeyUp = [](int32_t key) { keyUp(key); };
    e.HornBlow = [](int32_t) { hornBlow(); };
    e.DoorClose = [] { doorClose(); };
    e.SetBeaconData = [](BeaconRecord beacon) { setBeaconData(beacon); };
    // Dispose does nothing here.
    e.Dispose = [] {};
    return e;
}

}  // namespace

const EntryPoints& loadLinkedModule(const std::string& moduleFile) {
    // Built on the first call only; every later call returns the same table.
    static const EntryPoints entries = linkedEntries();
    // Resetting before start-up lets a second load begin from zero rather than from the last run's
    // state.
    resetModuleState();
    staticStartup();
    attachModuleFile(moduleFile.c_str());
    return entries;
}

}  // namespace corvane::bench
