// P braking and approach curves, and the P end. The frame works out every curve only where one
// may change its form; in between it works out the governing speeds alone (p_curve_cache.h).
#include <cmath>

#include "core/arith.h"
#include "core/basics.h"
#include "core/constants.h"
#include "core/sound_command.h"
#include "core/status_flags.h"
#include "p/p.h"
#include "p/p_curve_cache.h"
#include "p/p_curve_squares.h"
#include "p/p_slots.h"
#include "p/p_state.h"

namespace corvane {

namespace {

constexpr double stopBrakeFloorKmh = 10.0;
constexpr double westApproachFloorKmh = 5.0;
constexpr double overrunBrakeKmh = 15.0;
constexpr double overrunApproachKmh = 10.0;
constexpr double expiringSlotTailM = 25.0;

double maxKmh() { return basics.maxSpeedKmh; }
double maxApproachKmh() { return sub32(basics.maxSpeedKmh, warnBelowPatternKmh); }

// The stop brake curve, never below its floor.
double stopBrakeKmh(double target, double odometer, double k) {
    const double brake = std::sqrt(pStopBrakeSquare(target, odometer, k));
    return brake <= stopBrakeFloorKmh ? stopBrakeFloorKmh : brake;
}

void stopTargetPatterns(double odometer, double k) {
    const double target = p.pStopTargetM;
    const double margin = basics.marginM;

    // Within the last marginM metres the brake curve stays where it last was.
    if (target != 0.0 && target - margin > odometer) p.pStopBrakeKmh = stopBrakeKmh(target, odometer, k);
    if (p.pStopBrakeKmh <= stopBrakeFloorKmh) p.pStopBrakeKmh = stopBrakeFloorKmh;

    if (target - margin > odometer + pApproachLeadM) {
        p.pStopApproachKmh = std::sqrt(pStopApproachSquare(target, odometer, k));
    } else {
        p.pStopApproachKmh = 0.0;
    }
    if (p.pStopApproachKmh < westApproachFloorKmh && pWestApplies()) p.pStopApproachKmh = westApproachFloorKmh;

    // Once past the target, or with none at all (whatever the odometer, which runs negative
    // after rolling back past the start): the overrun zone of an immediate stop if one is
    // armed ahead, else the line maximum. A stored position of 0 is no target and no zone.
    if (target == 0.0 || odometer >= target) {
        if (p.pOverrunEndM != 0.0 && p.pOverrunEndM > odometer) {
            p.pStopBrakeKmh = overrunBrakeKmh;
            p.pStopApproachKmh = overrunApproachKmh;
        } else {
            // The approach pattern at the line maximum, the brake pattern the margin above it.
            p.pStopBrakeKmh = add32(basics.maxSpeedKmh, warnBelowPatternKmh);
            p.pStopApproachKmh = maxKmh();
        }
    }
}

// The curves of a limit V, with its distance ahead (position - odometer) and V squared worked
// out once for both.
struct LimitCurve {
    double k;
    double ahead;        // metres from the train to the limit's point
    double limitSquare;  // V * V
    double floorKmh;     // V less the approach margin

    LimitCurve(const PLimitSlot& slot, double odometer, double curveFactor)
        : k(curveFactor),
          ahead(slot.positionM - odometer),
          limitSquare(static_cast<double>(slot.limitKmh) * slot.limitKmh),
          floorKmh(sub32(slot.limitKmh, warnBelowPatternKmh)) {}

    // Braking down to V at the point.
    double brakeKmh() const { return std::sqrt(pLimitBrakeSquare(ahead, limitSquare, k)); }

    // The brake curve 50 m earlier, but never below the floor; where the curve has no real value
    // (a negative square) only the floor counts.
    double approachKmh() const {
        const double square = pLimitApproachSquare(ahead, limitSquare, k);
        if (square < 0.0) return floorKmh;
        const double curve = std::sqrt(square);
        return curve > floorKmh ? curve : floorKmh;
    }
};

void emptySlot(PLimitSlot& slot) {
    slot.positionM = 0.0;
    slot.limitKmh = 0;
    slot.brakeKmh = maxKmh();
    slot.approachKmh = maxApproachKmh();
}

// Pair 6 limits end 25 m beyond their point.
void expiringSlotPatterns(PLimitSlot& slot, double odometer, double k) {
    if (slot.positionM > odometer) {
        const LimitCurve limit(slot, odometer, k);
        slot.brakeKmh = limit.brakeKmh();
        slot.approachKmh = limit.approachKmh();
    } else if (slot.positionM > odometer - expiringSlotTailM) {
        slot.brakeKmh = slot.limitKmh;
        slot.approachKmh = sub32(slot.limitKmh, warnBelowPatternKmh);
    } else {
        emptySlot(slot);
    }
}

// Pairs 7 to 10 hold until a beacon releases them; a limit of 0 empties the slot. An empty
// slot needs no curve.
void lastingSlotPatterns(PLimitSlot& slot, double odometer, double k) {
    if (slot.positionM == 0.0 || slot.limitKmh == 0) {
        emptySlot(slot);
        return;
    }
    const LimitCurve limit(slot, odometer, k);
    slot.approachKmh = limit.approachKmh();
    slot.brakeKmh = slot.positionM > odometer ? limit.brakeKmh() : slot.limitKmh;
}

// Every curve of a frame at ODOMETER, stored. Only frames where a curve may change its form and
// the settling run it: kept small rather than fast.
[[gnu::cold]] void allCurves(double odometer) {
    const double k = pCurveFactor();
    stopTargetPatterns(odometer, k);
    expiringSlotPatterns(p.pSlots[0], odometer, k);
    expiringSlotPatterns(p.pSlots[1], odometer, k);
    for (int i = 2; i < pSlotCount; ++i) lastingSlotPatterns(p.pSlots[i], odometer, k);
}

// Within the window, with P switched on: the stop brake curve, which the decisions and the
// display read on its own, and the governing patterns the supervision would find, each the root
// of the lowest square (the root is monotone and correctly rounded, and a floor f >= 0 with an
// exact square gives max(sqrt(x), f) == sqrt(max(x, f * f))).
void governingCurves(const PCurveCache& c, double odometer) {
    const double k = pCurveFactor();
    const double target = p.pStopTargetM;
    if (c.stopBrakeCurve != 0) p.pStopBrakeKmh = stopBrakeKmh(target, odometer, k);
    double approach = c.approachSquare;
    if (c.stopApproachCurve != 0) {
        double square = pStopApproachSquare(target, odometer, k);
        if (c.westFloor != 0 && square < westApproachFloorKmh * westApproachFloorKmh) {
            square = westApproachFloorKmh * westApproachFloorKmh;
        }
        lowerTo(approach, square);
    }
    double brake = c.brakeSquare;
    for (const PLimitCurveTerms* limit = c.brakeCurves; limit != c.brakeCurves + c.brakeCount; ++limit) {
        lowerTo(brake, pLimitBrakeSquare(limit->positionM - odometer, limit->limitSquare, k));
    }
    for (const PLimitCurveTerms* limit = c.approachCurves; limit != c.approachCurves + c.approachCount; ++limit) {
        double square = pLimitApproachSquare(limit->positionM - odometer, limit->limitSquare, k);
        if (square < limit->floorSquare) square = limit->floorSquare;
        lowerTo(approach, square);
    }
    p.pPatternKmh = std::sqrt(brake);
    p.pApproachKmh = std::sqrt(approach);
}

}  // namespace

void pPatternCurves() {
    PCurveCache& c = pCurveCache;
    const double odometer = basics.odometer;
    if (odometer >= c.fromM && odometer < c.toM && c.maxSpeedKmh == basics.maxSpeedKmh) {
        if (basics.pEnabled != 0) governingCurves(c, odometer);
        c.deferred = 1;
        c.deferredOdometerM = odometer;
        return;
    }
    pSettleDeferred();
    allCurves(odometer);
    pSetUpCurveCache(odometer);
}

void pSettleDeferred() {
    PCurveCache& c = pCurveCache;
    if (c.deferred == 0) return;
    c.deferred = 0;
    allCurves(c.deferredOdometerM);
}

void pCurvesChanged() {
    pSettleDeferred();
    pCurveCache.fromM = pCurveCache.toM = 0.0;
}

// The P end is passed (never within the curves' window), or the status flag (the previous
// frame's) holds P reset.
bool pEndReached() {
    if (statusFlags.atcFlag53 != 0) return true;
    return pCurveCache.deferred == 0 && p.pEndM != 0.0 && basics.odometer > p.pEndM;
}

// Clears every target and slot, the override and the zone. The brake demand, the stop
// identifier, the overrun zone and the behaviour flags stay.
void pClear() {
    pCurvesChanged();
    p.pStopTargetM = 0.0;
    p.pEndM = 0.0;
    for (PLimitSlot& slot : p.pSlots) slot.positionM = 0.0;
    p.pOverrideOn = 0;
    p.pOverrideDeadlineMs = 0;
    p.pOverrideSound = SoundCommand::silent;
    p.pZone = 0;
}

}  // namespace corvane
