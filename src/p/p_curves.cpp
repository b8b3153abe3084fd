// P braking and approach curves, and the P end. One deceleration for every curve: a train at
// v km/h stops within s metres when v = sqrt(k * s), k = pDecel * 7.2; a curve that ends at
// V km/h instead is sqrt(k * s + V * V). Approach curves lie 50 m before the brake curves.
#include <cmath>

#include "core/arith.h"
#include "core/basics.h"
#include "core/constants.h"
#include "core/sound_command.h"
#include "core/status_flags.h"
#include "p/p.h"
#include "p/p_slots.h"
#include "p/p_state.h"

namespace corvane {

namespace {

constexpr double approachLeadM = 50.0;
constexpr double stopBrakeFloorKmh = 10.0;
constexpr double westApproachFloorKmh = 5.0;
constexpr double overrunBrakeKmh = 15.0;
constexpr double overrunApproachKmh = 10.0;
constexpr double expiringSlotTailM = 25.0;

double curveFactor() { return p.pDecel * 7.2; }

double maxKmh() { return basics.maxSpeedKmh; }
double maxApproachKmh() { return sub32(basics.maxSpeedKmh, warnBelowPatternKmh); }

void stopTargetPatterns(double k) {
    const double odometer = basics.odometer;
    const double target = p.pStopTargetM;
    const double margin = basics.marginM;

    // Within the last marginM metres the brake curve stays where it last was.
    if (target != 0.0 && target - margin > odometer) p.pStopBrakeKmh = std::sqrt((target - odometer - margin) * k);
    if (p.pStopBrakeKmh <= stopBrakeFloorKmh) p.pStopBrakeKmh = stopBrakeFloorKmh;

    if (target - margin > odometer + approachLeadM) {
        p.pStopApproachKmh = std::sqrt((target - odometer - margin - approachLeadM) * k);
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

    LimitCurve(const PLimitSlot& slot, double curveFactor)
        : k(curveFactor),
          ahead(slot.positionM - basics.odometer),
          limitSquare(static_cast<double>(slot.limitKmh) * slot.limitKmh),
          floorKmh(sub32(slot.limitKmh, warnBelowPatternKmh)) {}

    // Braking down to V at the point.
    double brakeKmh() const { return std::sqrt(k * ahead + limitSquare); }

    // The brake curve 50 m earlier, but never below the floor; where the curve has no real value
    // (a negative square) only the floor counts.
    double approachKmh() const {
        const double square = k * (ahead - approachLeadM) + limitSquare;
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
void expiringSlotPatterns(PLimitSlot& slot, double k) {
    const double odometer = basics.odometer;
    if (slot.positionM > odometer) {
        const LimitCurve limit(slot, k);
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
void lastingSlotPatterns(PLimitSlot& slot, double k) {
    if (slot.positionM == 0.0 || slot.limitKmh == 0) {
        emptySlot(slot);
        return;
    }
    const LimitCurve limit(slot, k);
    slot.approachKmh = limit.approachKmh();
    slot.brakeKmh = slot.positionM > basics.odometer ? limit.brakeKmh() : slot.limitKmh;
}

}  // namespace

void pPatternCurves() {
    const double k = curveFactor();
    stopTargetPatterns(k);
    expiringSlotPatterns(p.pSlots[0], k);
    expiringSlotPatterns(p.pSlots[1], k);
    for (int i = 2; i < pSlotCount; ++i) lastingSlotPatterns(p.pSlots[i], k);
}

void pSettleDeferred() {}

// The P end is passed, or the status flag (the previous frame's) holds P reset.
bool pEndReached() {
    const bool endPassed = p.pEndM != 0.0 && basics.odometer > p.pEndM;
    return endPassed || statusFlags.atcFlag53 != 0;
}

// Clears every target and slot, the override and the zone. The brake demand, the stop
// identifier, the overrun zone and the behaviour flags stay.
void pClear() {
    p.pStopTargetM = 0.0;
    p.pEndM = 0.0;
    for (PLimitSlot& slot : p.pSlots) slot.positionM = 0.0;
    p.pOverrideOn = 0;
    p.pOverrideDeadlineMs = 0;
    p.pOverrideSound = SoundCommand::silent;
    p.pZone = 0;
}

}  // namespace corvane
