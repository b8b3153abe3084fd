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

struct PCurveCache {
    uint8_t ready;                              // 0: no window, every frame works out every curve
    uint8_t deferred;                           // the patterns of the frame at deferredOdometerM are not stored yet
    uint8_t stopBrakeCurve, stopApproachCurve;  // the stop target's curves move in the window
    uint8_t westFloor;                          // the stop approach stays at 5 km/h or above
    uint8_t anyOccupied;
    uint8_t brakeCount, approachCount;  // slots that can give the lowest brake or approach curve
    uint8_t brakeSlots[pSlotCount], approachSlots[pSlotCount];
    int32_t maxSpeedKmh;  // the line maximum the window was set up with
    double fromM, toM;    // the window: fromM <= odometer < toM
    double deferredOdometerM;
    // The lowest squares of what stays fixed in the window (line maximum, slots behind or
    // within their tail, the stop target's flat speeds).
    double brakeSquare, approachSquare;
    double limitSquare[pSlotCount];  // V * V
    double floorSquare[pSlotCount];  // (V - 5) * (V - 5)
};

extern PCurveCache pCurveCache;

// Stores what the frames left, then ends the window: the next frame works out every curve.
void pCurvesChanged();

// After an exact frame at ODOMETER: the window, and the slots the governing speeds need in it.
void pSetUpCurveCache(double odometer);

}  // namespace corvane
