// The squares under P's curves, written once so that the frame that works out every curve and
// the one that works out only the governing speeds round them the same way. One deceleration
// for every curve: a train at v km/h stops within s metres when v = sqrt(k * s), k = pDecel *
// 7.2; a curve that ends at V km/h instead is sqrt(k * s + V * V). Approach curves lie 50 m
// before the brake curves.
#pragma once

#include "core/basics.h"
#include "core/lower_to.h"
#include "p/p_state.h"

namespace corvane {

constexpr double pApproachLeadM = 50.0;

inline double pCurveFactor() { return p.pDecel * 7.2; }

// The stop target's curves, TARGET metres on the odometer, the margin short of it.
inline double pStopBrakeSquare(double target, double odometer, double k) {
    return (target - odometer - basics.marginM) * k;
}
inline double pStopApproachSquare(double target, double odometer, double k) {
    return (target - odometer - basics.marginM - pApproachLeadM) * k;
}

// A limit whose point lies AHEAD metres from the train (negative once passed), LIMITSQUARE = V * V.
inline double pLimitBrakeSquare(double ahead, double limitSquare, double k) { return k * ahead + limitSquare; }
inline double pLimitApproachSquare(double ahead, double limitSquare, double k) {
    return k * (ahead - pApproachLeadM) + limitSquare;
}

}  // namespace corvane
