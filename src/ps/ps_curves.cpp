// The Ps braking curves, every frame: each target becomes a pattern speed (not to be
// exceeded here) and a warning speed (the pattern 5 s ahead at the present speed); the lowest
// of them all, with the fixed limits, governs.
#include <cmath>
#include <limits>

#include "core/arith.h"
#include "core/basics.h"
#include "core/constants.h"
#include "ps/ps.h"
#include "ps/ps_internal.h"
#include "ps/ps_state.h"

namespace corvane {

namespace {

constexpr int32_t stopFloorKmh = 10;
constexpr int32_t stopWarnFloorKmh = 5;
constexpr double creepKmh = 15.0;
constexpr double creepWarnKmh = 10.0;
// A speed without a value (a slot's warning speed whose radicand is negative, the lowest speed
// of no slot at all): above every other, it never lowers a minimum.
constexpr double noValueKmh = std::numeric_limits<double>::infinity();
constexpr int32_t idleLiftForPStopKmh = 50;

// Pair beacon to stop target by gradient (per mille); any other gradient gives the default.
struct StopDistance {
    int32_t gradePerMille;
    int32_t distanceM;
};
constexpr StopDistance stopDistances[] = {{35, 765}, {25, 560}, {15, 455}};
constexpr int32_t defaultStopDistanceM = 390;

int32_t stopDistanceFor(int32_t grade) {
    const int32_t g = abs32(grade);
    for (const StopDistance& s : stopDistances) {
        if (s.gradePerMille == g) return s.distanceM;
    }
    return defaultStopDistanceM;
}

// Each per mille of gradient takes 9.8 * 3.6 / 1000 km/h per second off the deceleration.
double gradedDecel(int32_t grade) { return ps.psDecel - abs32(grade) * 9.8 / 1000 * 3600 / 1000; }

// The speed from which braking at DECEL stops the train at TARGET.
double curve(double target, double decel) { return std::sqrt((target - basics.odometer) * decel * 7.2); }

// The speed from which braking at DECEL reaches END_KMH at TARGET.
double curve(double target, double decel, double endKmh) {
    return std::sqrt((target - basics.odometer) * decel * 7.2 + endKmh * endKmh);
}

// What braking at DECEL takes off the square of a pattern over the 5 s ahead at the present
// speed: the radicand of the warning speed of PATTERN is PATTERN squared minus this. The same
// for every pattern of one deceleration, so the frame computes it once for each.
double warnDrop(double decel) { return basics.speedKmh * decel * 10; }

struct Idle {
    double pattern;
    double warn;
};

// A pattern without target sits above the line's maximum, so it never governs.
Idle idleValues() {
    const int32_t idle = add32(basics.maxSpeedKmh, ps.psIdleLiftKmh);
    return {static_cast<double>(idle), static_cast<double>(sub32(idle, warnBelowPatternKmh))};
}

// Without a target a pattern takes its idle values and needs no curve.
void idlePattern(double& pattern, double& warn) {
    const Idle idle = idleValues();
    pattern = idle.pattern;
    warn = idle.warn;
}

void longPattern(double target, double drop, double& pattern, double& warn) {
    if (target == 0.0) {
        idlePattern(pattern, warn);
        return;
    }
    const double floorKmh = ps.psLongFloorKmh;
    const double warnFloorKmh = sub32(ps.psLongFloorKmh, warnBelowPatternKmh);
    if (target > basics.odometer) pattern = curve(target, ps.psDecel);
    const double r = pattern * pattern - drop;
    warn = r < 0.0 ? warnFloorKmh : std::sqrt(r);
    if (warn < warnFloorKmh) warn = warnFloorKmh;
    if (pattern < floorKmh || basics.odometer > target) pattern = floorKmh;
}

// A deceleration of 0 or less (gradient correction above Psdecelerate) has no curve; the
// pattern then holds its floor from the moment the target is set, so the stop stays supervised.
void stopPattern(double& target, int32_t& grade, double decel, double& pattern, double& warn) {
    const bool hasCurve = decel > 0.0;
    if (basics.odometer > target + basics.marginM) {
        if (target != 0.0) grade = 0;
        target = 0.0;
    } else if (target != 0.0 && target > basics.odometer) {
        pattern = hasCurve ? curve(target, decel) : stopFloorKmh;
    }
    if (target == 0.0) {
        idlePattern(pattern, warn);
        return;
    }
    const double r = pattern * pattern - warnDrop(decel);
    warn = !hasCurve || r < 0.0 ? stopWarnFloorKmh : std::sqrt(r);
    if (warn < stopWarnFloorKmh) warn = stopWarnFloorKmh;
    if (pattern < stopFloorKmh || basics.odometer > target) pattern = stopFloorKmh;
}

// The creep zone holds 15 km/h up to its end; only an armed zone acts.
void creepPattern() {
    if (ps.psCreepEndM != 0.0 && ps.psCreepEndM > basics.odometer) {
        ps.psCreepPatternKmh = creepKmh;
        ps.psCreepWarnKmh = creepWarnKmh;
    } else {
        ps.psCreepEndM = 0.0;
        idlePattern(ps.psCreepPatternKmh, ps.psCreepWarnKmh);
    }
}

void clearSlot(int n) {
    ps.psSlotTargetM[n] = 0.0;
    ps.psSlotKmh[n] = 0;
    idlePattern(ps.psSlotPatternKmh[n], ps.psSlotWarnKmh[n]);
}

void lowerTo(double& governing, double value) {
    if (value < governing) governing = value;
}

// A slot brakes to its speed at the target and holds it behind: group 1 (slots 1 and 2) for
// 50 m, the other groups until released. A slot that is cleared in this frame, and so every free
// slot, takes its idle values and needs no curve. A slot that stays set lowers LOWEST.
template <bool group1>
void slotPattern(int n, double drop, PsSlotsLowest& lowest) {
    const double t = ps.psSlotTargetM[n];
    const int32_t v = ps.psSlotKmh[n];
    const double odo = basics.odometer;
    if (group1 ? (odo > t + psGroup1HoldM || v == 0) : (v == 0 || t == 0.0)) {
        clearSlot(n);
        return;
    }
    double& pattern = ps.psSlotPatternKmh[n];
    double& warn = ps.psSlotWarnKmh[n];
    if (t >= odo) {
        pattern = curve(t, ps.psDecel, v);
        const double r = pattern * pattern - drop;
        warn = r < 0.0 ? noValueKmh : std::sqrt(r);
    }
    const double vWarn = sub32(v, warnBelowPatternKmh);
    if (warn < vWarn) warn = vWarn;
    // Behind the target the slot holds its speed (v is not 0 here).
    if (odo > t && (!group1 || odo < t + psGroup1HoldM)) pattern = v;
    if (t == 0.0) return;
    lowerTo(lowest.patternKmh, pattern);
    lowerTo(lowest.warnKmh, warn);
}

PsSlotsLowest noSlotSet() { return {noValueKmh, noValueKmh}; }

void updateDecel(int32_t grade, int32_t& derivedFrom, double& decel) {
    if (grade == derivedFrom) return;
    decel = gradedDecel(grade);
    derivedFrom = grade;
}

}  // namespace

void psUpdateDecelerations() {
    updateDecel(ps.psGradeA, ps.psDecelGradeA, ps.psDecelA);
    updateDecel(ps.psGradeB, ps.psDecelGradeB, ps.psDecelB);
}

void psFrameValues(bool pStopTargetSet) {
    if (ps.psStopDistDerived == 0 || ps.psGradeA != ps.psStopDistGradeA || ps.psGradeB != ps.psStopDistGradeB) {
        ps.psStopDistAM = stopDistanceFor(ps.psGradeA);
        ps.psStopDistBM = stopDistanceFor(ps.psGradeB);
        ps.psStopDistGradeA = ps.psGradeA;
        ps.psStopDistGradeB = ps.psGradeB;
        ps.psStopDistDerived = 1;
    }
    ps.psIdleLiftKmh = pStopTargetSet ? idleLiftForPStopKmh : 0;
    psUpdateDecelerations();
}

void psPatternCurves() {
    const double drop = warnDrop(ps.psDecel);  // the long patterns and the slots
    longPattern(ps.psLongTargetAM, drop, ps.psLongPatternAKmh, ps.psLongWarnAKmh);
    longPattern(ps.psLongTargetBM, drop, ps.psLongPatternBKmh, ps.psLongWarnBKmh);
    stopPattern(ps.psStopTargetAM, ps.psGradeA, ps.psDecelA, ps.psStopPatternAKmh, ps.psStopWarnAKmh);
    stopPattern(ps.psStopTargetBM, ps.psGradeB, ps.psDecelB, ps.psStopPatternBKmh, ps.psStopWarnBKmh);
    creepPattern();
    PsSlotsLowest lowest = noSlotSet();
    for (int n = 0; n < 2; ++n) slotPattern<true>(n, drop, lowest);
    for (int n = 2; n < psSlotCount; ++n) slotPattern<false>(n, drop, lowest);
    ps.psSlotsLowest = lowest;
}

// While Ps is cut out nothing of it may stay armed: targets, gradients and fixed limits go.
// Slot speeds stay; the next frame clears the slots by their zero targets.
void psCutOutClearing() {
    if (ps.psCutOut != 1) return;
    ps.psLongTargetAM = ps.psLongTargetBM = ps.psStopTargetAM = ps.psStopTargetBM = 0.0;
    ps.psCreepEndM = 0.0;
    for (double& t : ps.psSlotTargetM) t = 0.0;
    ps.psSlotsLowest = noSlotSet();
    ps.psGradeA = ps.psGradeB = 0;
    ps.psFixedLimitAKmh = ps.psFixedLimitBKmh = basics.maxSpeedKmh;
    ps.psFixedWarnAKmh = ps.psFixedWarnBKmh = sub32(basics.maxSpeedKmh, warnBelowPatternKmh);
}

void psSettleDeferred() {}

void psGoverningSpeeds() {
    double pattern = basics.maxSpeedKmh;
    double warn = sub32(basics.maxSpeedKmh, warnBelowPatternKmh);
    // The long, stop and creep patterns, each with its warning speed, unless the pattern is 0.
    auto take = [&pattern, &warn](double p, double w) {
        if (p == 0.0) return;
        lowerTo(pattern, p);
        lowerTo(warn, w);
    };
    take(ps.psLongPatternAKmh, ps.psLongWarnAKmh);
    take(ps.psLongPatternBKmh, ps.psLongWarnBKmh);
    take(ps.psStopPatternAKmh, ps.psStopWarnAKmh);
    take(ps.psStopPatternBKmh, ps.psStopWarnBKmh);
    take(ps.psCreepPatternKmh, ps.psCreepWarnKmh);
    lowerTo(pattern, ps.psSlotsLowest.patternKmh);
    lowerTo(warn, ps.psSlotsLowest.warnKmh);
    lowerTo(pattern, ps.psFixedLimitAKmh);
    lowerTo(pattern, ps.psFixedLimitBKmh);
    lowerTo(warn, ps.psFixedWarnAKmh);
    lowerTo(warn, ps.psFixedWarnBKmh);
    ps.psPatternKmh = pattern;
    ps.psWarnKmh = warn;
}

}  // namespace corvane
