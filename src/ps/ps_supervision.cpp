// The Ps decisions: wrong-direction check, pattern lamp, approach warning and overspeed
// braking. A Ps brake is always an emergency application, held until key 3 at standstill.
#include "core/basics.h"
#include "core/driver_controls.h"
#include "core/sound_command.h"
#include "ps/ps.h"
#include "ps/ps_state.h"

namespace corvane {

namespace {

constexpr float wrongDirectionKmh = -7.0f;
constexpr double pAllowanceKmh = 5.0;
constexpr double overspeedToleranceKmh = 1.0;

bool anyTarget() {
    if (ps.psLongTargetAM != 0.0 || ps.psLongTargetBM != 0.0 || ps.psStopTargetAM != 0.0 || ps.psStopTargetBM != 0.0 ||
        ps.psCreepEndM != 0.0) {
        return true;
    }
    for (double t : ps.psSlotTargetM) {
        if (t != 0.0) return true;
    }
    return false;
}

}  // namespace

// Running against the selected direction faster than 7 km/h.
void psWrongDirectionCheck(float signedSpeedKmh) {
    if (basics.psEnabled == 0) return;
    if (static_cast<float>(controls.reverser) * signedSpeedKmh < wrongDirectionKmh && basics.psEnabled == 1) {
        ps.psBrake = 1;
    }
}

void psSupervise(double pPatternKmh, bool pActiveNotOverridden) {
    if (basics.psEnabled == 0 || ps.psCutOut == 1) {
        ps.psOn1 = ps.psOn2 = 0;
        ps.psBrake = 0;
        return;
    }
    ps.psOn1 = ps.psOn2 = 1;

    // While P is active and governs lower, Ps leaves it 5 km/h of room.
    if (ps.psPatternKmh >= pPatternKmh && pActiveNotOverridden) {
        ps.psPatternKmh += pAllowanceKmh;
    }

    const bool idle =
        !anyTarget() && ps.psFixedLimitAKmh == basics.maxSpeedKmh && ps.psFixedLimitBKmh == basics.maxSpeedKmh;
    if (idle) {
        if (ps.psPatternActive == 1) ps.psClearSound = SoundCommand::once;
        ps.psPatternActive = 0;
    } else {
        if (ps.psPatternActive == 0) ps.psPatternSound = SoundCommand::once;
        ps.psPatternActive = 1;
    }

    const double speed = basics.speedKmh;
    if (speed >= ps.psWarnKmh) {
        if (ps.psApproachWarn == 0) ps.psWarnSound = SoundCommand::once;
        ps.psApproachWarn = 1;
    } else {
        if (ps.psApproachWarn == 1) ps.psWarnSound = SoundCommand::once;
        ps.psApproachWarn = 0;
    }

    // Nothing between the wrong-direction check and here changes psBrake, so its value now is
    // its value after that check: only a new overspeed brake sounds.
    if (speed > ps.psPatternKmh + overspeedToleranceKmh && basics.psEnabled == 1) {
        if (ps.psBrake == 0) ps.psBrakeSound = SoundCommand::once;
        ps.psBrake = 1;
    }
}

}  // namespace corvane
