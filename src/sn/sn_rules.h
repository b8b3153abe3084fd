// Conditions the Sn beacon shares and the frame phase have in common.
#pragma once

#include "p/p_state.h"
#include "core/basics.h"
#include "ps/ps_state.h"

namespace corvane {

// Sn acts only while enabled (exactly 1) and outside a P zone that holds it reset.
inline bool snMayAct() { return basics.snEnabled == 1 && p.pZone != 1; }

// An active Ps pattern supervises the speed itself, so the Sn speed checks and time gates of
// the pair beacons stand aside.
inline bool psPatternGoverns() { return basics.psEnabled != 0 && ps.psPatternActive != 0; }

// A beacon's speed limit is compared in single precision.
inline bool overSpeedOf(int32_t limitKmh) { return basics.speedKmh > static_cast<float>(limitKmh); }

}  // namespace corvane
