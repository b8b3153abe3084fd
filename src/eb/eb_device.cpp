// The EB vigilance device: above 10 km/h the driver must show activity every 60 s; without
// it an alarm sounds, and 5 s later the device trips and applies the emergency brake until the
// brake handle reaches the emergency notch.
#include "core/arith.h"
#include "core/basics.h"
#include "core/constants.h"
#include "core/sound_command.h"
#include "eb/eb.h"
#include "eb/eb_state.h"

namespace corvane {

namespace {

constexpr int32_t alarmToTripMs = 5000;
constexpr float supervisedAboveKmh = 10.0f;

void rearm() { eb.ebDeadlineMs = add32(basics.nowMs, ebActivityIntervalMs); }

void show(int32_t state, bool alarm) {
    eb.ebState = state;
    eb.ebLamp = alarm ? 1 : 0;
    eb.ebSound = alarm ? SoundCommand::continuous : SoundCommand::silent;
}

}  // namespace

void ebInitialize() {
    eb.ebState = 0;
    rearm();
    eb.ebRearmAtFrame = 1;
}

// Driver activity re-arms the device, unless it has tripped.
void ebActivity() {
    if (eb.ebState != 1) rearm();
}

void ebBrakeHandle(bool atEmergencyNotch) {
    if (eb.ebState == 1) {
        // A tripped device is released only by the brake handle reaching the emergency notch.
        if (!atEmergencyNotch) return;
        eb.ebState = 0;
    }
    rearm();
}

void ebUpdate() {
    const int32_t frameTimeMs = basics.nowMs;
    if (eb.ebRearmAtFrame != 0) {
        // First frame of a run: the deadline Initialize armed counts from a stale clock.
        eb.ebRearmAtFrame = 0;
        eb.ebDeadlineMs = add32(frameTimeMs, ebActivityIntervalMs);
    }
    if (basics.ebEnabled != 1) {
        eb.ebState = 0;
        return;
    }
    if (basics.speedKmh > supervisedAboveKmh) {
        if (!(add32(eb.ebDeadlineMs, alarmToTripMs) > frameTimeMs) || eb.ebState == 1) {
            show(1, true);
        } else if (eb.ebDeadlineMs > frameTimeMs) {
            show(0, false);
        } else {
            show(2, true);
        }
        return;
    }
    // At low speed the device keeps itself armed; slowing down cancels an alarm, but a tripped
    // device stays tripped.
    eb.ebDeadlineMs = add32(frameTimeMs, ebActivityIntervalMs);
    if (eb.ebState == 2) eb.ebState = 0;
    show(eb.ebState, eb.ebState != 0);
}

}  // namespace corvane
