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

// The odometer and speed a frame works the curves out for: the present ones, or those of a
// frame that left them to be settled later.
struct CurveFrame {
    double odometer;
    double speedKmh;
};

// The speed from which braking at DECEL stops the train at TARGET.
double curve(const CurveFrame& f, double target, double decel) {
    return std::sqrt((target - f.odometer) * decel * 7.2);
}

// The speed from which braking at DECEL reaches END_KMH at TARGET.
double curve(const CurveFrame& f, double target, double decel, double endKmh) {
    return std::sqrt((target - f.odometer) * decel * 7.2 + endKmh * endKmh);
}

// What braking at DECEL takes off the square of a pattern over the 5 s ahead at the present
// speed: the radicand of the warning speed of PATTERN is PATTERN squared minus this. The same
// for every pattern of one deceleration, so the frame computes it once for each.
double warnDrop(const CurveFrame& f, double decel) { return f.speedKmh * decel * 10; }

PsSlotsLowest noSlotSet() { return {noValueKmh, noValueKmh}; }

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

void longPattern(const CurveFrame& f, double target, double drop, double& pattern, double& warn) {
    if (target == 0.0) {
        idlePattern(pattern, warn);
        return;
    }
    const double floorKmh = ps.psLongFloorKmh;
    const double warnFloorKmh = sub32(ps.psLongFloorKmh, warnBelowPatternKmh);
    if (target > f.odometer) pattern = curve(f, target, ps.psDecel);
    const double r = pattern * pattern - drop;
    warn = r < 0.0 ? warnFloorKmh : std::sqrt(r);
    if (warn < warnFloorKmh) warn = warnFloorKmh;
    if (pattern < floorKmh || f.odometer > target) pattern = floorKmh;
}

// A deceleration of 0 or less (gradient correction above Psdecelerate) has no curve; the
// pattern then holds its floor from the moment the target is set, so the stop stays supervised.
void stopPattern(const CurveFrame& f, double& target, int32_t& grade, double decel, double& pattern, double& warn) {
    const bool hasCurve = decel > 0.0;
    if (f.odometer > target + basics.marginM) {
        if (target != 0.0) grade = 0;
        target = 0.0;
    } else if (target != 0.0 && target > f.odometer) {
        pattern = hasCurve ? curve(f, target, decel) : stopFloorKmh;
    }
    if (target == 0.0) {
        idlePattern(pattern, warn);
        return;
    }
    const double r = pattern * pattern - warnDrop(f, decel);
    warn = !hasCurve || r < 0.0 ? stopWarnFloorKmh : std::sqrt(r);
    if (warn < stopWarnFloorKmh) warn = stopWarnFloorKmh;
    if (pattern < stopFloorKmh || f.odometer > target) pattern = stopFloorKmh;
}

// The creep zone holds 15 km/h up to its end; only an armed zone acts.
void creepPattern(const CurveFrame& f) {
    if (ps.psCreepEndM != 0.0 && ps.psCreepEndM > f.odometer) {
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
void slotPattern(const CurveFrame& f, int n, double drop, PsSlotsLowest& lowest) {
    const double t = ps.psSlotTargetM[n];
    const int32_t v = ps.psSlotKmh[n];
    const double odo = f.odometer;
    if (group1 ? (odo > t + psGroup1HoldM || v == 0) : (v == 0 || t == 0.0)) {
        clearSlot(n);
        return;
    }
    double& pattern = ps.psSlotPatternKmh[n];
    double& warn = ps.psSlotWarnKmh[n];
    if (t >= odo) {
        pattern = curve(f, t, ps.psDecel, v);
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

void updateDecel(int32_t grade, int32_t& derivedFrom, double& decel) {
    if (grade == derivedFrom) return;
    decel = gradedDecel(grade);
    derivedFrom = grade;
}

// Every curve, as each frame works it out.
void workOutCurves(const CurveFrame& f) {
    const double drop = warnDrop(f, ps.psDecel);  // the long patterns and the slots
    longPattern(f, ps.psLongTargetAM, drop, ps.psLongPatternAKmh, ps.psLongWarnAKmh);
    longPattern(f, ps.psLongTargetBM, drop, ps.psLongPatternBKmh, ps.psLongWarnBKmh);
    stopPattern(f, ps.psStopTargetAM, ps.psGradeA, ps.psDecelA, ps.psStopPatternAKmh, ps.psStopWarnAKmh);
    stopPattern(f, ps.psStopTargetBM, ps.psGradeB, ps.psDecelB, ps.psStopPatternBKmh, ps.psStopWarnBKmh);
    creepPattern(f);
    PsSlotsLowest lowest = noSlotSet();
    for (int n = 0; n < 2; ++n) slotPattern<true>(f, n, drop, lowest);
    for (int n = 2; n < psSlotCount; ++n) slotPattern<false>(f, n, drop, lowest);
    ps.psSlotsLowest = lowest;
}

// The bound's relative margin. Each radicand the frame computes, ((t - odo) * d) * 7.2 + v * v,
// its square root squared again and the warning drop (speed * d) * 10 each carry a few rounding
// errors of at most 2^-53 of the terms' size; the bound's rearranged sums, at0 - c * odo with
// c = d * 7.2, as many again; the flat speeds' squares one more. Ten such errors are below 1e-15
// of the sizes summed in the margin, so 1e-9 of them leaves a factor of a million to spare.
constexpr double boundMargin = 1e-9;

bool usableDecel(double decel) { return decel > 0.0 && decel < noValueKmh; }

// Works out, after an exact frame at ODO, whether and how long the flat speeds can be shown to
// govern. Not steady when a target lies at or behind the train, a curve has no usable
// deceleration, Ps is cut out or the gradients have moved since their values were derived.
void deriveFlatBound(double odo) {
    PsFlatBound& b = ps.psFlatBound;
    b.maxSpeedKmh = basics.maxSpeedKmh;
    if (ps.psCutOut != 0 || ps.psGradeA != ps.psStopDistGradeA || ps.psGradeB != ps.psStopDistGradeB ||
        ps.psGradeA != ps.psDecelGradeA || ps.psGradeB != ps.psDecelGradeB) {
        return;
    }
    const double decels[3] = {ps.psDecel, ps.psDecelA, ps.psDecelB};
    double size = 1.0;
    b.untilM = noValueKmh;
    double at0[3] = {noValueKmh, noValueKmh, noValueKmh};
    double pattern = basics.maxSpeedKmh;
    double warn = sub32(basics.maxSpeedKmh, warnBelowPatternKmh);
    // Idle patterns and the creep zone govern as they stand (a pattern of 0 with its warning
    // speed does not); their values last until the line maximum or the idle lift changes.
    auto flat = [&pattern, &warn](double p, double w) {
        if (p == 0.0) return;
        lowerTo(pattern, p);
        lowerTo(warn, w);
    };
    // A target strictly ahead: the lowest radicand of its group and the end of the window.
    auto ahead = [&at0, &size, &b, &decels, odo](int g, double target, double endKmh, double untilM) {
        if (!(target > odo) || !(untilM > odo) || !usableDecel(decels[g])) return false;
        const double x = decels[g] * 7.2 * target + endKmh * endKmh;
        lowerTo(at0[g], x);
        size += std::fabs(x) + std::fabs(decels[g] * 7.2 * target);
        lowerTo(b.untilM, untilM);
        return true;
    };
    const double longTargets[2] = {ps.psLongTargetAM, ps.psLongTargetBM};
    const double longPatterns[2][2] = {{ps.psLongPatternAKmh, ps.psLongWarnAKmh},
                                       {ps.psLongPatternBKmh, ps.psLongWarnBKmh}};
    for (int i = 0; i < 2; ++i) {
        const double t = longTargets[i];
        if (t == 0.0) {
            flat(longPatterns[i][0], longPatterns[i][1]);
        } else if (!ahead(0, t, 0.0, t)) {
            return;
        }
    }
    const double stopTargets[2] = {ps.psStopTargetAM, ps.psStopTargetBM};
    const double stopPatterns[2][2] = {{ps.psStopPatternAKmh, ps.psStopWarnAKmh},
                                       {ps.psStopPatternBKmh, ps.psStopWarnBKmh}};
    for (int i = 0; i < 2; ++i) {
        const double t = stopTargets[i];
        if (t == 0.0) {
            flat(stopPatterns[i][0], stopPatterns[i][1]);
        } else if (!ahead(1 + i, t, 0.0, t + basics.marginM < t ? t + basics.marginM : t)) {
            return;
        }
    }
    if (ps.psCreepEndM != 0.0) {
        if (!(ps.psCreepEndM > odo)) return;
        lowerTo(b.untilM, ps.psCreepEndM);
    }
    flat(ps.psCreepPatternKmh, ps.psCreepWarnKmh);
    for (int n = 0; n < psSlotCount; ++n) {
        const double t = ps.psSlotTargetM[n];
        const int32_t v = ps.psSlotKmh[n];
        if (t == 0.0 && v == 0) continue;  // free: never lowers the slots' minimum
        if (t == 0.0 || v == 0 || !ahead(0, t, v, t)) return;
    }
    lowerTo(pattern, ps.psFixedLimitAKmh);
    lowerTo(pattern, ps.psFixedLimitBKmh);
    lowerTo(warn, ps.psFixedWarnAKmh);
    lowerTo(warn, ps.psFixedWarnBKmh);
    b.patternKmh = pattern;
    b.warnKmh = warn;
    b.patternSquare = pattern * pattern;
    b.warnSquare = warn * warn;
    // The groups with a target, packed at the front; the others stay at +infinity, which no
    // term changes (their c and drop are 0; an infinite speed makes them NaN, which lowers
    // no minimum, while the first group's warning term is then -infinity).
    double perM = 0.0;
    double perKmh = 1.0;
    b.groups = 0;
    for (int g = 0; g < 3; ++g) {
        b.at0[g] = noValueKmh;
        b.c[g] = b.drop[g] = 0.0;
    }
    for (int g = 0; g < 3; ++g) {
        if (at0[g] == noValueKmh) continue;
        const int n = b.groups++;
        b.at0[n] = at0[g];
        b.c[n] = decels[g] * 7.2;
        b.drop[n] = decels[g] * 10;
        perM += b.c[n];
        perKmh += b.drop[n];
    }
    b.marginKmh2 = boundMargin * (size + b.patternSquare + b.warnSquare);
    b.marginPerM = boundMargin * perM;
    b.marginPerKmh = boundMargin * perKmh;
    ps.psCurvesSteady = 1;
}

// While every armed target lies ahead (the caller has checked): each curve's radicand, less the
// rounding margin, stays above the square of the flat speed it would have to undercut (for its
// warning speed, after the drop at this speed): no curve governs, and none need be worked out.
// An infinite or NaN speed, or a margin that is not finite, fails the comparison and leaves it
// to the exact frame.
bool flatSpeedsGovern(const CurveFrame& f) {
    const PsFlatBound& b = ps.psFlatBound;
    const double odo = f.odometer;
    const double speed = f.speedKmh;
    // Without a curve the flat speeds govern at any speed.
    if (b.groups == 0) return true;
    double pattern = b.at0[0] - b.c[0] * odo;
    double warn = pattern - speed * b.drop[0];
    for (int g = 1; g < 3; ++g) {
        const double x = b.at0[g] - b.c[g] * odo;
        lowerTo(pattern, x);
        lowerTo(warn, x - speed * b.drop[g]);
    }
    const double margin = b.marginKmh2 + std::fabs(odo) * b.marginPerM;
    return pattern > b.patternSquare + margin && warn > b.warnSquare + margin + speed * b.marginPerKmh;
}

}  // namespace

void psUpdateDecelerations() {
    updateDecel(ps.psGradeA, ps.psDecelGradeA, ps.psDecelA);
    updateDecel(ps.psGradeB, ps.psDecelGradeB, ps.psDecelB);
}

void psFrameValues(bool pStopTargetSet) {
    const int32_t lift = pStopTargetSet ? idleLiftForPStopKmh : 0;
    // The idle values follow the line maximum and the idle lift: the flat speeds with them.
    if (lift != ps.psIdleLiftKmh || basics.maxSpeedKmh != ps.psFlatBound.maxSpeedKmh) ps.psCurvesSteady = 0;
    ps.psIdleLiftKmh = lift;
    // A steady frame's gradients are those the stop distances and decelerations came from.
    if (ps.psCurvesSteady != 0) return;
    if (ps.psStopDistDerived == 0 || ps.psGradeA != ps.psStopDistGradeA || ps.psGradeB != ps.psStopDistGradeB) {
        ps.psStopDistAM = stopDistanceFor(ps.psGradeA);
        ps.psStopDistBM = stopDistanceFor(ps.psGradeB);
        ps.psStopDistGradeA = ps.psGradeA;
        ps.psStopDistGradeB = ps.psGradeB;
        ps.psStopDistDerived = 1;
    }
    psUpdateDecelerations();
}

void psCurvesMayChange() { ps.psCurvesSteady = 0; }

void psPatternCurves() {
    const CurveFrame f{basics.odometer, basics.speedKmh};
    // Once the train reaches a target, this frame may pass or clear it: derived again after.
    if (!(f.odometer < ps.psFlatBound.untilM)) ps.psCurvesSteady = 0;
    if (ps.psCurvesSteady != 0 && flatSpeedsGovern(f)) {
        ps.psCurvesDeferred = 1;
        ps.psDeferredOdometerM = f.odometer;
        ps.psDeferredSpeedKmh = basics.speedKmh;
        ps.psPatternKmh = ps.psFlatBound.patternKmh;
        ps.psWarnKmh = ps.psFlatBound.warnKmh;
        return;
    }
    // A target the train reaches carries on the pattern the last frame left.
    psSettleDeferred();
    workOutCurves(f);
    if (ps.psCurvesSteady == 0) deriveFlatBound(f.odometer);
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

void psSettleDeferred() {
    if (ps.psCurvesDeferred == 0) return;
    ps.psCurvesDeferred = 0;
    workOutCurves({ps.psDeferredOdometerM, ps.psDeferredSpeedKmh});
}

void psGoverningSpeeds() {
    if (ps.psCurvesDeferred != 0) return;  // the flat speeds govern, as the curves frame found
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
