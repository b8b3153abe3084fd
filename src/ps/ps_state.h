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

// What a frame needs to show that no curve comes near the flat speeds (the line maximum, the
// fixed limits, the creep zone and the idle patterns), derived by an exact frame and kept while
// nothing changes a curve. Each curve's radicand is at least at0[g] - c[g] * odometer, less
// speed * drop[g] for its warning speed, over the groups g of one deceleration: Psdecelerate
// (long targets and slots), stop set A, stop set B; a group without a target has at0 +infinity.
struct PsFlatBound {
    double untilM;               // every armed target lies ahead while the odometer is below
    double patternKmh, warnKmh;  // the governing speeds while the flat speeds govern
    double patternSquare, warnSquare;
    int32_t groups;  // the groups with a target, 0 to 3
    double at0[3], c[3], drop[3];
    double marginKmh2, marginPerM, marginPerKmh;  // the rounding margin, in (km/h)^2
    int32_t maxSpeedKmh;                          // the line maximum the idle values were derived from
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

    // A frame in which the flat speeds govern leaves each target's own pattern and warning
    // speed to psSettleDeferred, with the odometer and speed it would have used.
    uint8_t psCurvesSteady;    // psFlatBound holds; 0: the next frame works every curve out
    uint8_t psCurvesDeferred;  // the per-target values of the last frame are still to be written
    float psDeferredSpeedKmh;
    double psDeferredOdometerM;
    PsFlatBound psFlatBound;

    // Supervision.
    int32_t psOn1, psOn2, psPatternActive, psApproachWarn, psBrake;
    int32_t psPatternSound, psWarnSound, psClearSound, psBrakeSound;
};

extern PsState ps;

}  // namespace corvane
