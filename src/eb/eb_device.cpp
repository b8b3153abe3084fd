// The EB vigilance device: above 10 km/h the driver must show activity every 60 s; without
// it an alarm sounds, and 5 s later the device trips and applies the emergency brake until the
// brake handle reaches the emergency notch.
#include "eb/eb.h"
#include "eb/eb_state.h"
#include "core/arith.h"
#include "core/basics.h"

namespace corvane {

namespace {

constexpr int32_t activityIntervalMs = 60000;
constexpr int32_t alarmToTripMs = 5000;
constexpr float supervisedAboveKmh = 10.0f;
constexpr int32_t silent = -10000;
constexpr int32_t playing = 0;

void show(int32_t state, bool alarm) {
    eb.ebState = state;
    eb.ebLamp = alarm ? 1 : 0;
    eb.ebSound = alarm ? playing : silent;
}

}  // namespace

void ebUpdate() {
    const int32_t frameTimeMs = basics.nowMs;
    if (eb.ebRearmAtFrame != 0) {
        // First frame of a run: the deadline Initialize armed counts from a stale clock.
        eb.ebRearmAtFrame = 0;
        eb.ebDeadlineMs = add32(frameTimeMs, activityIntervalMs);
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
    eb.ebDeadlineMs = add32(frameTimeMs, activityIntervalMs);
    if (eb.ebState == 2) eb.ebState = 0;
    show(eb.ebState, eb.ebState != 0);
}

}  // namespace corvane
