// The sixteen entry points the host calls (declared in plugin/entry_points.h). Each hands over
// to the module's own code, and to the flight recorder while it runs; nothing is reported to
// the host. The module's code is built without exceptions: none can leave it. A call that may
// change the module's state first settles what the frames left to be worked out on demand. Beside them, but
// for the 32-bit Windows DLL, the simulator's extras (plugin/sim_hooks.h).
#include "plugin/beacons.h"
#include "plugin/controls.h"
#include "plugin/entry_points.h"
#include "plugin/frame.h"
#include "plugin/lifecycle.h"
#include "plugin/module_view_layout.h"
#include "plugin/recording.h"
#include "plugin/sim_hooks.h"
#include "settings/settings_record.h"

using namespace corvane;
using record::Kind;

namespace {
constexpr int32_t pluginInterfaceVersion = 0x00020000;
}

void CORVANE_CALL Load() noexcept {
    SettingValue asRead[readableSettingCount];
    copyReadableSettings(settings, asRead);
    settleDeferredValues();
    loadSettingsIntoState();
    startRecording(asRead);
}

void CORVANE_CALL Dispose() noexcept {
    settleDeferredValues();
    disposeModule();
    record::stop();
}

int32_t CORVANE_CALL GetPluginVersion() noexcept {
    recordCall(Kind::version);
    return pluginInterfaceVersion;
}

void CORVANE_CALL SetVehicleSpec(VehicleSpecRecord spec) noexcept {
    recordCall(Kind::vehicle, spec.brakeNotches, spec.checkNotch);
    settleDeferredValues();
    setVehicleSpec(spec);
}

void CORVANE_CALL Initialize(int32_t argument) noexcept {
    recordCall(Kind::initialize, argument);
    settleDeferredValues();
    initializeRun();
}

HandleCommand CORVANE_CALL Elapse(VehicleStateRecord state, int32_t* panel, int32_t* sound) noexcept {
    if (record::recorder.on) record::beforeFrame(panel, sound);
    const HandleCommand command = runFrame(state, panel, sound);
    if (record::recorder.on) record::afterFrame(state, command, panel, sound);
    return command;
}

void CORVANE_CALL SetPower(int32_t notch) noexcept {
    recordCall(Kind::power, notch);
    settleDeferredValues();
    setPower(notch);
}

void CORVANE_CALL SetBrake(int32_t notch) noexcept {
    recordCall(Kind::brake, notch);
    settleDeferredValues();
    setBrake(notch);
}

void CORVANE_CALL SetReverser(int32_t position) noexcept {
    recordCall(Kind::reverser, position);
    settleDeferredValues();
    setReverser(position);
}

void CORVANE_CALL KeyDown(int32_t key) noexcept {
    recordCall(Kind::keyDown, key);
    settleDeferredValues();
    keyDown(key);
}

void CORVANE_CALL KeyUp(int32_t key) noexcept {
    recordCall(Kind::keyUp, key);
    settleDeferredValues();
    keyUp(key);
}

void CORVANE_CALL HornBlow(int32_t horn) noexcept {
    recordCall(Kind::horn, horn);
    settleDeferredValues();
    hornBlow();
}

void CORVANE_CALL DoorOpen() noexcept {
    recordCall(Kind::doorOpen);
    settleDeferredValues();
    doorOpen();
}

void CORVANE_CALL DoorClose() noexcept {
    recordCall(Kind::doorClose);
    settleDeferredValues();
    doorClose();
}

void CORVANE_CALL SetSignal(int32_t signal) noexcept { recordCall(Kind::signal, signal); }

void CORVANE_CALL SetBeaconData(BeaconRecord beacon) noexcept {
    recordCall(Kind::beacon, beacon.type, beacon.signal, record::floatBits(beacon.distance), beacon.optional);
    settleDeferredValues();
    setBeaconData(beacon);
}

#ifdef CORVANE_SIM_HOOKS_EXPORT
namespace {
constexpr ModuleView moduleView{
    sizeof(ModuleView), moduleViewLayout(), &basics, &controls, &statusFlags, &ps, &p, &sn, &eb, &cab};

const ModuleView* viewOfModule() { return &moduleView; }

constexpr SimHooks simHooks{sizeof(SimHooks),     viewOfModule,    record::waitForRoom,
                            settleDeferredValues, record::abandon, startUpAndAttach};
}  // namespace

const SimHooks* CorvaneSimHooks() { return &simHooks; }
#endif
