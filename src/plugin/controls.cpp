// The driver's events between frames. The handles are recorded for the commands; what each
// event means to a system is that system's own function, called from here.
#include "plugin/controls.h"

#include "core/arith.h"
#include "core/basics.h"
#include "eb/eb.h"
#include "p/p.h"
#include "ps/ps.h"
#include "sn/sn.h"

namespace corvane {

namespace {

// Key 3: after a protection stop, with the train standing, the brake handle at the emergency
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
        case 0: snConfirmKeyDown(); break;
        case 1: snResetKey(); break;
        case 2: ebActivity(); break;
        case 3: resetAfterStop(); break;
        case 4: pToggleOverride(); break;
        default: break;
    }
}

void keyUp(int32_t key) {
    if (key != 0) return;
    snConfirmKeyUp(controls.brakeNotch >= controls.checkNotch);
}

}  // namespace corvane
