// Ps's state across a run: what Load and Initialize set, and what the driver's key changes.
#include "ps/ps_state.h"

#include <limits>

#include "core/arith.h"
#include "core/basics.h"
#include "core/constants.h"
#include "core/sound_command.h"
#include "ps/ps.h"
#include "ps/ps_internal.h"

namespace corvane {

void psLoad(const SettingsRecord& s) {
    psCurvesMayChange();
    ps.psLongFloorKmh = s.Speedmeter;
    ps.psDecel = s.Psdecelerate;
    ps.psDecelGradeA = ps.psDecelGradeB = -1;  // derived again from the new psDecel
    ps.psCutOut = 0;
}

void psInitialize() {
    psCurvesMayChange();
    const int32_t maxKmh = basics.maxSpeedKmh;
    const int32_t maxWarn = sub32(maxKmh, warnBelowPatternKmh);

    // The distance since the last code starts beyond every window a code opens (25 m).
    ps.psCodeDistanceM = 30.0;
    ps.psBrake = ps.psOn1 = ps.psOn2 = ps.psPatternActive = ps.psApproachWarn = 0;
    ps.psCode = ps.psGradeA = ps.psGradeB = ps.psPendingSlotKmh = ps.psIdleLiftKmh = 0;
    ps.psLongTargetAM = ps.psLongTargetBM = ps.psStopTargetAM = ps.psStopTargetBM = ps.psCreepEndM = 0.0;
    for (int i = 0; i < psSlotCount; ++i) {
        ps.psSlotKmh[i] = 0;
        ps.psSlotTargetM[i] = 0.0;
        ps.psSlotWarnKmh[i] = maxWarn;
    }
    ps.psSlotsLowest = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    ps.psFixedLimitAKmh = ps.psFixedLimitBKmh = maxKmh;
    ps.psFixedWarnAKmh = ps.psFixedWarnBKmh = maxWarn;
    ps.psLongPatternAKmh = ps.psLongPatternBKmh = ps.psStopPatternAKmh = ps.psStopPatternBKmh = ps.psCreepPatternKmh =
        maxKmh;
    ps.psLongWarnAKmh = ps.psLongWarnBKmh = ps.psStopWarnAKmh = ps.psStopWarnBKmh = ps.psCreepWarnKmh = ps.psWarnKmh =
        maxWarn;
}

void psResetAfterStop() {
    if (ps.psBrake != 1) return;
    ps.psBrake = 0;
    ps.psBrakeSound = SoundCommand::silent;
}

void psOneShotSoundsSent() {
    ps.psPatternSound = ps.psWarnSound = ps.psClearSound = ps.psBrakeSound = SoundCommand::unchanged;
}

}  // namespace corvane
