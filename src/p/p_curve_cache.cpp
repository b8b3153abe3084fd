// The window of P's curves and the slots that can govern in it, set up after each exact frame.
#include <cmath>

#include "core/arith.h"
#include "core/basics.h"
#include "core/constants.h"
#include "p/p_curve_cache.h"
#include "p/p_curve_squares.h"
#include "p/p_slots.h"
#include "p/p_state.h"

namespace corvane {

namespace {

// Positions, the odometer and the margin beyond this many metres, a curve factor beyond this
// many km/h per metre, or one that is not positive, leave every frame exact. Below them a sum or
// difference of two positions is off by less than 2.4e-7 m, so the window keeps a metre from
// each point an odometer with 25 or 50 m added or taken is compared with.
constexpr double largestM = 1e9;
constexpr double largestFactor = 1e6;
constexpr double roundingRoomM = 1.0;
// The window reaches no further than this from the odometer it was set up at, which bounds the
// size of every square worked out in it.
constexpr double reachM = 10000.0;
// Every square worked out in the window (a difference, a product and a sum or two) is within 4
// units of rounding (2^-53) of its exact value, relative to S = k * (2 * largestM + reachM + 50)
// + 1e6, the largest any can be (|V| < 1000); the slots' offsets k * position + V * V within 2.
// A slot whose offset lies more than 1e-12 * S above another's (far more than the 12 units of
// rounding that could swap them) stays above it at every odometer of the window, and so does its
// brake or approach curve.
constexpr double orderMargin = 1e-12;
constexpr double expiringSlotTailM = 25.0;

bool small(double x) { return std::fabs(x) < largestM; }

struct Window {
    double odometer, from, to;

    // A comparison of the odometer with AT that holds the same for every odometer in the window.
    void split(double at) {
        if (odometer < at) {
            if (at < to) to = at;
        } else if (at > from) {
            from = at;
        }
    }
    // The same for a comparison of the odometer, with a few metres added or taken, with a
    // position: AT is where the two meet, to within roundingRoomM.
    void splitRounded(double at) {
        if (odometer < at - roundingRoomM) {
            split(at - roundingRoomM);
        } else if (odometer >= at + roundingRoomM) {
            split(at + roundingRoomM);
        } else {
            to = from;  // too near to tell: no window
        }
    }
    bool holds() const { return from <= odometer && odometer < to; }
};

// A slot whose curve moves in the window: its offset k * position + V * V orders it against the
// others.
struct MovingSlot {
    PLimitCurveTerms terms;
    bool ahead;  // behind its point a lasting slot's brake curve is fixed
    double offset;
};

// Keeps the slots that can give the lowest brake curve (BRAKE, of the slots ahead) or approach
// curve. A slot never does whose floor is no lower than the fixed squares, nor one whose offset
// lies beyond the margin above another's with a floor no lower (brake curves have none), nor one
// with the very point and limit of an earlier one, which has the very same curves.
uint8_t candidates(const MovingSlot* slots, int count, bool brake, double fixedSquare, double margin,
                   PLimitCurveTerms* kept) {
    uint8_t keptCount = 0;
    for (int n = 0; n < count; ++n) {
        const MovingSlot& s = slots[n];
        const double floorSquare = brake ? 0.0 : s.terms.floorSquare;
        if ((brake && !s.ahead) || floorSquare >= fixedSquare) continue;
        bool covered = false;
        for (int m = 0; m < count && !covered; ++m) {
            const MovingSlot& o = slots[m];
            const bool same = o.terms.positionM == s.terms.positionM && o.terms.limitSquare == s.terms.limitSquare;
            covered = (brake ? o.ahead : o.terms.floorSquare <= floorSquare) &&
                      (o.offset + margin < s.offset || (same && m < n));
        }
        if (!covered) kept[keptCount++] = s.terms;
    }
    return keptCount;
}

// With P switched on: the stop target's part and the slots' parts of the governing speeds.
// Returns false where a square the frame would compare has no exact root to stand for it.
bool setUpGoverning(PCurveCache& c, const Window& w) {
    const double k = pCurveFactor();
    const int32_t maxSpeed = basics.maxSpeedKmh;
    if (!(k > 0.0 && k < largestFactor) || maxSpeed < warnBelowPatternKmh || maxSpeed > 1000000) return false;
    const double maxApproach = sub32(maxSpeed, warnBelowPatternKmh);
    c.brakeSquare = static_cast<double>(maxSpeed) * maxSpeed;
    c.approachSquare = maxApproach * maxApproach;
    if (c.stopApproachCurve == 0) lowerTo(c.approachSquare, p.pStopApproachKmh * p.pStopApproachKmh);

    MovingSlot moving[pSlotCount];
    int movingCount = 0;
    for (int i = 0; i < pSlotCount; ++i) {
        const PLimitSlot& slot = p.pSlots[i];
        if (!pSlotOccupied(slot)) continue;
        const int32_t limit = slot.limitKmh;
        if (limit < warnBelowPatternKmh) return false;  // no floor at or above 0
        const double floor = sub32(limit, warnBelowPatternKmh);
        const PLimitCurveTerms terms{slot.positionM, static_cast<double>(limit) * limit, floor * floor};
        const bool ahead = slot.positionM > w.odometer;
        if (!ahead) lowerTo(c.brakeSquare, terms.limitSquare);
        if (i < 2 && !ahead) {  // an expiring slot within its tail: both curves flat
            lowerTo(c.approachSquare, terms.floorSquare);
            continue;
        }
        MovingSlot& m = moving[movingCount++];
        m.terms = terms;
        m.ahead = ahead;
        m.offset = k * slot.positionM + terms.limitSquare;
    }
    const double margin = (k * (2.0 * largestM + reachM + pApproachLeadM) + 1e6) * orderMargin;
    c.brakeCount = candidates(moving, movingCount, true, c.brakeSquare, margin, c.brakeCurves);
    c.approachCount = candidates(moving, movingCount, false, c.approachSquare, margin, c.approachCurves);
    return true;
}

}  // namespace

// Runs only in frames that work out every curve: kept small rather than fast.
[[gnu::cold]] void pSetUpCurveCache(double odometer) {
    PCurveCache& c = pCurveCache;
    c = PCurveCache{};
    const double target = p.pStopTargetM;
    const double overrunEnd = p.pOverrunEndM;
    const double margin = basics.marginM;
    if (!small(odometer) || !small(target) || !small(overrunEnd) || !small(margin) || !small(p.pEndM)) return;
    Window w{odometer, odometer - reachM, odometer + reachM};

    // The stop target: its point, the margin short of it and its approach 50 m earlier; the
    // overrun zone's end.
    const double brakeFrom = target - margin;
    if (target != 0.0) {
        w.split(target);
        w.split(brakeFrom);
        w.splitRounded(brakeFrom - pApproachLeadM);
    }
    if (overrunEnd != 0.0) w.split(overrunEnd);
    // The P end lies ahead (once passed, this frame clears P and ends the window).
    if (p.pEndM != 0.0) {
        if (odometer < p.pEndM) {
            w.split(p.pEndM);
        } else {
            w.to = w.from;
        }
    }
    const bool beforeTarget = target != 0.0 && odometer < target;
    c.stopBrakeCurve = beforeTarget && brakeFrom > odometer;
    c.stopApproachCurve = beforeTarget && brakeFrom > odometer + pApproachLeadM;
    c.westFloor = pWestApplies();

    // The slots: an expiring one's point and the end of its tail (an empty one's too, which
    // holds its patterns by the same rules), a lasting one's point.
    for (int i = 0; i < pSlotCount; ++i) {
        const PLimitSlot& slot = p.pSlots[i];
        if (!small(slot.positionM)) return;
        if (i < 2) {
            w.split(slot.positionM);
            w.splitRounded(slot.positionM + expiringSlotTailM);
        } else if (pSlotOccupied(slot)) {
            w.split(slot.positionM);
        }
    }
    if (!w.holds()) return;
    if (basics.pEnabled != 0 && !setUpGoverning(c, w)) return;
    c.fromM = w.from;
    c.toM = w.to;
    c.maxSpeedKmh = basics.maxSpeedKmh;
}

}  // namespace corvane
