// The Ps braking curves, every frame: each target becomes a pattern speed (not to be
// exceeded here) and a warning speed (the pattern 5 s ahead at the present speed); the lowest
// of them all, with the fixed limits, governs.
#include <cmath>
#include <limits>

#include "core/arith.h"
#include "core/basics.h"
#include "core/constants.h"
#include "core/lower_to.h"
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

// The governing pattern and warning speed, lowered from the line maximum.
struct Governing {
    double pattern = basics.maxSpeedKmh;
    double warn = sub32(basics.maxSpeedKmh, warnBelowPatternKmh);

    // The long, stop and creep patterns, each with its warning speed, unless the pattern is 0.
    void take(double p, double w) {
        if (p == 0.0) return;
        lowerTo(pattern, p);
        lowerTo(warn, w);
    }

    void takeFixedLimits() {
        lowerTo(pattern, ps.psFixedLimitAKmh);
        lowerTo(pattern, ps.psFixedLimitBKmh);
        lowerTo(warn, ps.psFixedWarnAKmh);
        lowerTo(warn, ps.psFixedWarnBKmh);
    }
};

// A slot brakes to its speed at the target and holds it behind: group 1 (slots 1 and 2) for
// 50 m, the other groups until released. A slot that is cleared in this frame, and so every free
// slot, takes its idle values and needs no curve. A slot that stays set lowers LOWEST.
void slotPattern(const CurveFrame& f, int n, double drop, PsSlotsLowest& lowest) {
    const bool group1 = n < 2;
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

// Every curve, as each frame works it out. One copy serves the frame and the settling; compiled
// for size, as the frames that need it are the fewer (a target reached or passed, a curve near
// the flat speeds, a change), and the 32-bit DLL must stay within its 100 KB.
[[gnu::noinline, gnu::cold]] void workOutCurves(const CurveFrame& f) {
    const double drop = warnDrop(f, ps.psDecel);  // the long patterns and the slots
    longPattern(f, ps.psLongTargetAM, drop, ps.psLongPatternAKmh, ps.psLongWarnAKmh);
    longPattern(f, ps.psLongTargetBM, drop, ps.psLongPatternBKmh, ps.psLongWarnBKmh);
    stopPattern(f, ps.psStopTargetAM, ps.psGradeA, ps.psDecelA, ps.psStopPatternAKmh, ps.psStopWarnAKmh);
    stopPattern(f, ps.psStopTargetBM, ps.psGradeB, ps.psDecelB, ps.psStopPatternBKmh, ps.psStopWarnBKmh);
    creepPattern(f);
    PsSlotsLowest lowest = noSlotSet();
    for (int n = 0; n < psSlotCount; ++n) slotPattern(f, n, drop, lowest);
    ps.psSlotsLowest = lowest;
}

// The bound's relative margin. Each radicand the frame computes, ((t - odo) * d) * 7.2 + v * v,
// its square root squared again and the warning drop (speed * d) * 10 each carry a few rounding
// errors of at most 2^-53 of the terms' size; the bound's rearranged sums, at0 - c * odo with
// c = d * 7.2, as many again; the flat speeds' squares one more. Ten such errors are below 1e-15
// of the sizes summed in the margin, so 1e-9 of them leaves a factor of a million to spare.
constexpr double boundMargin = 1e-9;

// The long and stop targets with their patterns and the group of their deceleration
// (0: Psdecelerate, 1 and 2: stop sets A and B).
struct TargetRef {
    double PsState::*target;
    double PsState::*pattern;
    double PsState::*warn;
    int group;
};
constexpr TargetRef longAndStopTargets[] = {
    {&PsState::psLongTargetAM, &PsState::psLongPatternAKmh, &PsState::psLongWarnAKmh, 0},
    {&PsState::psLongTargetBM, &PsState::psLongPatternBKmh, &PsState::psLongWarnBKmh, 0},
    {&PsState::psStopTargetAM, &PsState::psStopPatternAKmh, &PsState::psStopWarnAKmh, 1},
    {&PsState::psStopTargetBM, &PsState::psStopPatternBKmh, &PsState::psStopWarnBKmh, 2},
};

// Works out, after an exact frame at ODO, whether and how long the flat speeds can be shown to
// govern: not while a target lies at or behind the train, a curve has no usable deceleration,
// Ps is cut out or a gradient has changed since its stop distance and deceleration were derived
// (a stop target cleared in this frame takes its gradient with it). Cold: it runs in the frame
// after a change, and is compiled for size; it reaches the state through S, not at its fixed
// address, so that the 32-bit DLL carries no relocation for each field it reads.
[[gnu::cold, gnu::noipa]] void deriveFlatBound(PsState& s, double odo) {
    PsFlatBound& b = s.psFlatBound;
    b.maxSpeedKmh = basics.maxSpeedKmh;
    if (s.psCutOut != 0 || s.psGradeA != s.psStopDistGradeA || s.psGradeB != s.psStopDistGradeB ||
        s.psGradeA != s.psDecelGradeA || s.psGradeB != s.psDecelGradeB) {
        return;
    }
    const double decels[3] = {s.psDecel, s.psDecelA, s.psDecelB};
    double at0[3] = {noValueKmh, noValueKmh, noValueKmh};
    double size = 1.0;
    b.untilM = noValueKmh;
    // A target strictly ahead, up to UNTIL_M, with a usable deceleration: the lowest radicand of
    // its group at the odometer's origin.
    auto ahead = [&](int g, double target, double endKmh, double untilM) {
        if (!(target > odo) || !(untilM > odo) || !(decels[g] > 0.0 && decels[g] < noValueKmh)) return false;
        const double c = decels[g] * 7.2;
        lowerTo(at0[g], c * target + endKmh * endKmh);
        size += std::fabs(c * target) + endKmh * endKmh;
        lowerTo(b.untilM, untilM);
        return true;
    };
    // Idle patterns and the creep zone govern as they stand; their values last until the line
    // maximum or the idle lift changes.
    Governing flat;
    for (const TargetRef& r : longAndStopTargets) {
        const double t = s.*r.target;
        if (t == 0.0) {
            flat.take(s.*r.pattern, s.*r.warn);
            continue;
        }
        // A stop target goes once the train is past it by the margin, which may be negative.
        const double untilM = r.group != 0 && basics.marginM < 0 ? t + basics.marginM : t;
        if (!ahead(r.group, t, 0.0, untilM)) return;
    }
    if (s.psCreepEndM != 0.0) {
        if (!(s.psCreepEndM > odo)) return;
        lowerTo(b.untilM, s.psCreepEndM);
    }
    flat.take(s.psCreepPatternKmh, s.psCreepWarnKmh);
    for (int n = 0; n < psSlotCount; ++n) {
        const double t = s.psSlotTargetM[n];
        const int32_t v = s.psSlotKmh[n];
        if (t == 0.0 && v == 0) continue;  // free: never lowers the slots' minimum
        if (t == 0.0 || v == 0 || !ahead(0, t, v, t)) return;
    }
    flat.takeFixedLimits();
    b.patternKmh = flat.pattern;
    b.warnKmh = flat.warn;
    b.patternSquare = flat.pattern * flat.pattern;
    b.warnSquare = flat.warn * flat.warn;
    // A group without a target stays at +infinity: its c and drop are 0, so no term changes it.
    double perM = 0.0;
    double perKmh = 1.0;
    b.groups = 0;
    for (int g = 0; g < 3; ++g) {
        const bool armed = at0[g] != noValueKmh;
        b.at0[g] = at0[g];
        b.c[g] = armed ? decels[g] * 7.2 : 0.0;
        b.drop[g] = armed ? decels[g] * 10 : 0.0;
        b.groups += armed ? 1 : 0;
        perM += b.c[g];
        perKmh += b.drop[g];
    }
    b.marginKmh2 = boundMargin * (size + b.patternSquare + b.warnSquare);
    b.marginPerM = boundMargin * perM;
    b.marginPerKmh = boundMargin * perKmh;
    s.psCurvesSteady = 1;
}

// While every armed target lies ahead (the caller has checked): each curve's radicand, less the
// rounding margin, stays above the square of the flat speed it would have to undercut (for its
// warning speed, after the drop at this speed): no curve governs, and none need be worked out.
// An infinite or NaN speed makes the margin infinite or NaN: the comparison fails and leaves
// the frame to the exact curves.
bool flatSpeedsGovern(const CurveFrame& f) {
    const PsFlatBound& b = ps.psFlatBound;
    if (b.groups == 0) return true;  // without a curve the flat speeds govern at any speed
    const double odo = f.odometer;
    const double speed = f.speedKmh;
    double pattern = noValueKmh;
    double warn = noValueKmh;
    for (int g = 0; g < 3; ++g) {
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
    // While steady the gradients are those the stop distances and decelerations came from.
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

// One call at each beacon rule, not the store itself (with its relocation in the 32-bit DLL).
[[gnu::noinline]] void psCurvesMayChange() { ps.psCurvesSteady = 0; }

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
    if (ps.psCurvesSteady == 0) deriveFlatBound(ps, f.odometer);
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

// Called by every entry point but Elapse: one copy, not one in each.
[[gnu::noinline]] void psSettleDeferred() {
    if (ps.psCurvesDeferred == 0) return;
    ps.psCurvesDeferred = 0;
    workOutCurves({ps.psDeferredOdometerM, ps.psDeferredSpeedKmh});
}

void psGoverningSpeeds() {
    if (ps.psCurvesDeferred != 0) return;  // the flat speeds govern, as the curves frame found
    Governing g;
    g.take(ps.psLongPatternAKmh, ps.psLongWarnAKmh);
    g.take(ps.psLongPatternBKmh, ps.psLongWarnBKmh);
    g.take(ps.psStopPatternAKmh, ps.psStopWarnAKmh);
    g.take(ps.psStopPatternBKmh, ps.psStopWarnBKmh);
    g.take(ps.psCreepPatternKmh, ps.psCreepWarnKmh);
    lowerTo(g.pattern, ps.psSlotsLowest.patternKmh);
    lowerTo(g.warn, ps.psSlotsLowest.warnKmh);
    g.takeFixedLimits();
    ps.psPatternKmh = g.pattern;
    ps.psWarnKmh = g.warn;
}

}  // namespace corvane
