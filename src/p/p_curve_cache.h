// What P's frame keeps between frames to do no more than its results need. An exact frame works
// out every curve and then notes the odometer window within which none of them changes its form
// (no target or slot point passed, no slot expired, no overrun zone left, nothing emptied). In
// that window every stored pattern is a pure function of the odometer: the frames store none of
// them and keep the odometer instead, and with P switched on they work out the governing speeds
// alone, from the few slots that can be the lowest. pSettleDeferred() stores what the last frame
// left; everything that changes P's targets or slots settles first and ends the window.
#pragma once

#include <cstdint>

#include "p/p_state.h"

namespace corvane {

// What a limit's curves need besides the odometer.
struct PLimitCurveTerms {
    double positionM;
    double limitSquare;  // V * V
    double floorSquare;  // (V - 5) * (V - 5), V >= 5
};

struct PCurveCache {
    // The window: fromM <= odometer < toM. Both 0, it holds no odometer and every frame works out
    // every curve.
    double fromM, toM;
    int32_t maxSpeedKmh;                        // the line maximum the window was set up with
    uint8_t deferred;                           // the patterns of the frame at deferredOdometerM are not stored yet
    uint8_t stopBrakeCurve, stopApproachCurve;  // the stop target's curves move in the window
    uint8_t westFloor;                          // the stop approach stays at 5 km/h or above
    double deferredOdometerM;
    // The lowest squares of what stays fixed in the window (line maximum, slots behind or
    // within their tail, the stop target's flat speeds), and the slots that can give a lower one.
    double brakeSquare, approachSquare;
    uint8_t brakeCount, approachCount;
    PLimitCurveTerms brakeCurves[pSlotCount], approachCurves[pSlotCount];
};

extern PCurveCache pCurveCache;

// Stores what the frames left, then ends the window: the next frame works out every curve.
void pCurvesChanged();

// After an exact frame at ODOMETER: the window, and the slots the governing speeds need in it.
void pSetUpCurveCache(double odometer);

}  // namespace corvane
