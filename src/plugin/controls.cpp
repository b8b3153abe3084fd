#include "plugin/controls.h"

#include "eb/eb_state.h"
#include "p/p_state.h"
#include "core/arith.h"
#include "core/basics.h"
#include "ps/ps_state.h"
#include "sn/sn_state.h"

namespace corvane {

DriverControls controls;

namespace {

constexpr int32_t ebIntervalMs = 60000;

// Driver activity re-arms the vigilance device, unless it has tripped.
void ebRearm() {
    if (eb.ebState != 1) eb.ebDeadlineMs = add32(basics.nowMs, ebIntervalMs);
}

// Key 3: after a protection stop, with the train standing, the brake handle at the emergency
// notch and no power.
void resetAfterStop() {
    if (controls.brakeNotch != controls.emergencyNotch || controls.powerNotch != 0 || basics.speedKmh != 0.0f) {
        return;
    }
    if (sn.snState != 0) sn.snState = 3;
    if (ps.psBrake == 1) {
        ps.psBrake = 0;
        ps.psBrakeSound = -10000;
    }
    if (p.pBrake != 0) {
        p.pBrake = 0;
        p.pReleaseKmh = basics.maxSpeedKmh;
        p.pEmergencySound = -10000;
    }
}

// Key 4 toggles the P override; its 60 s deadline is armed by the next frame.
void toggleOverride() {
    if (p.pOverrideOn == 1) {
        p.pOverrideOn = 0;
        p.pOverrideDeadlineMs = 0;
        p.pBellSound = 1;
        p.pOverrideSound = -10000;
    } else {
        p.pOverrideOn = 1;
        p.pOverrideSound = 0;
    }
}

}  // namespace

void setVehicleSpec(const VehicleSpecRecord& spec) {
    controls.brakeNotches = spec.brakeNotches;
    controls.emergencyNotch = add32(spec.brakeNotches, 1);
    controls.checkNotch = spec.checkNotch;
}

void setBrake(int32_t notch) {
    controls.brakeNotch = notch;
    if (eb.ebState == 1) {
        // A tripped device is released only by the brake handle reaching the emergency notch.
        if (notch != controls.emergencyNotch) return;
        eb.ebState = 0;
    }
    eb.ebDeadlineMs = add32(basics.nowMs, ebIntervalMs);
}

void setPower(int32_t notch) {
    controls.powerNotch = notch;
    ebRearm();
}

void setReverser(int32_t position) {
    controls.reverser = position;
    ebRearm();
}

void hornBlow() { ebRearm(); }

void doorOpen() { controls.doorsClosed = 0; }

void doorClose() { controls.doorsClosed = 1; }

void keyDown(int32_t key) {
    switch (key) {
        case 0: sn.confirmKeyUp = 0; break;
        case 1:
            if (sn.snState == 3) sn.snState = 0;
            break;
        case 2: ebRearm(); break;
        case 3: resetAfterStop(); break;
        case 4: toggleOverride(); break;
        default: break;
    }
}

void keyUp(int32_t key) {
    if (key != 0) return;
    if (controls.brakeNotch >= controls.checkNotch && sn.snState == 2) {
        sn.snState = 3;
        sn.snConfirmSound = 1;
    }
    sn.confirmKeyUp = 1;
}

}  // namespace corvane
