// The driver's events between frames. The handles are recorded for the commands; what each
// event means to a system is that system's own function, called from here.
#include "plugin/controls.h"

#include "core/arith.h"
#include "core/basics.h"
#include "core/driver_keys.h"
#include "eb/eb.h"
#include "p/p.h"
#include "ps/ps.h"
#include "sn/sn.h"

namespace corvane {

namespace {

// The reset key: after a protection stop, with the train standing, the brake handle at the emergency
// notch and no power.
void resetAfterStop() {
    if (controls.brakeNotch != controls.emergencyNotch || controls.powerNotch != 0 || basics.speedKmh != 0.0f) {
        return;
    }
    snResetAfterStop();
    psResetAfterStop();
    pResetAfterStop();
}

}  // namespace

void setVehicleSpec(const VehicleSpecRecord& spec) {
    controls.brakeNotches = spec.brakeNotches;
    controls.emergencyNotch = add32(spec.brakeNotches, 1);
    controls.checkNotch = spec.checkNotch;
}

void setBrake(int32_t notch) {
    controls.brakeNotch = notch;
    ebBrakeHandle(notch == controls.emergencyNotch);
}

void setPower(int32_t notch) {
    controls.powerNotch = notch;
    ebActivity();
}

void setReverser(int32_t position) {
    controls.reverser = position;
    ebActivity();
}

void hornBlow() { ebActivity(); }

void doorOpen() { controls.doorsClosed = 0; }

void doorClose() { controls.doorsClosed = 1; }

void keyDown(int32_t key) {
    switch (key) {
        case DriverKey::snConfirm: snConfirmKeyDown(); break;
        case DriverKey::snReset: snResetKey(); break;
        case DriverKey::ebActivity: ebActivity(); break;
        case DriverKey::reset: resetAfterStop(); break;
        case DriverKey::pOverride: pToggleOverride(); break;
        default: break;
    }
}

void keyUp(int32_t key) {
    if (key != DriverKey::snConfirm) return;
    snConfirmKeyUp(controls.brakeNotch >= controls.checkNotch);
}

}  // namespace corvane
