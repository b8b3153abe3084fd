// Ps module-wide state: the frequency-code register, targets, slots, patterns and decisions.
#pragma once

#include <cstdint>

namespace corvane {

constexpr int psSlotCount = 8;

// The lowest pattern and warning speed of the slots that are set, gathered while the frame
// works the slots out (phase 6) and emptied with them by the cut-out clearing (phase 7), so that
// the governing speeds (phase 10) need no second pass over the slots. +infinity: none (as after
// Initialize).
struct PsSlotsLowest {
    double patternKmh, warnKmh;
};

struct PsState {
    // Frequency-code register.
    int32_t psCode;          // last code stored and not yet consumed; 0 = none
    double psCodeDistanceM;  // metres run since the last code was stored

    // Sets A and B of stop supervision. Positions are odometer values; 0 = none.
    double psLongTargetAM, psLongTargetBM;
    double psStopTargetAM, psStopTargetBM;
    int32_t psGradeA, psGradeB;          // per mille
    int32_t psStopDistAM, psStopDistBM;  // pair beacon to stop target, from the gradient
    // The gradients psStopDistAM and psStopDistBM were last derived from, while the flag is set;
    // a stop distance depends on nothing else, so it is looked up again only when its gradient
    // changes.
    int32_t psStopDistGradeA, psStopDistGradeB;
    uint8_t psStopDistDerived;

    double psCreepEndM;  // end of the creep zone; 0 = none
    int32_t psFixedLimitAKmh, psFixedLimitBKmh;
    int32_t psFixedWarnAKmh, psFixedWarnBKmh;
    int32_t psPairUsesB;  // the first beacon of the current pair came after code 95
    int32_t psCutOut;

    // Speed-limit slots: index 0 is slot 1. Groups of two: slots 1-2, 3-4, 5-6, 7-8.
    double psSlotTargetM[psSlotCount];  // 0 = slot free
    int32_t psSlotKmh[psSlotCount];
    int32_t psPendingSlotKmh;  // a coil-spacing speed waiting for a free slot

    // Curves.
    double psDecel;  // Psdecelerate, copied by Load
    double psDecelA, psDecelB;
    // The gradients psDecelA and psDecelB were last derived from (-1: none since Load changed
    // psDecel). A deceleration depends on nothing else, so it is derived again only when its
    // gradient changes: the same arithmetic, the same double, without its divisions every frame.
    int32_t psDecelGradeA, psDecelGradeB;
    int32_t psLongFloorKmh;  // Speedmeter, copied by Load
    int32_t psIdleLiftKmh;   // 50 while a P stop target exists
    double psLongPatternAKmh, psLongPatternBKmh, psStopPatternAKmh, psStopPatternBKmh;
    double psCreepPatternKmh;
    double psLongWarnAKmh, psLongWarnBKmh, psStopWarnAKmh, psStopWarnBKmh, psCreepWarnKmh;
    double psSlotPatternKmh[psSlotCount];
    // A warning speed without a value (its radicand was negative) is +infinity: it is then
    // neither raised to the slot speed less the margin nor lower than the governing warning speed.
    double psSlotWarnKmh[psSlotCount];
    PsSlotsLowest psSlotsLowest;
    double psPatternKmh;  // governing pattern of the frame
    double psWarnKmh;     // governing warning speed of the frame

    // Supervision.
    int32_t psOn1, psOn2, psPatternActive, psApproachWarn, psBrake;
    int32_t psPatternSound, psWarnSound, psClearSound, psBrakeSound;
};

extern PsState ps;

}  // namespace corvane
