// Conditions the Sn beacon shares and the frame phase have in common.
#pragma once

#include "core/basics.h"
#include "sn/sn.h"

namespace corvane {

// A P zone of value 1 holds Sn reset.
inline bool pZoneHoldsSn(int32_t pZone) { return pZone == 1; }

// Sn acts only while enabled (exactly 1) and outside a P zone that holds it reset.
inline bool snMayAct(int32_t pZone) { return basics.snEnabled == 1 && !pZoneHoldsSn(pZone); }

// An active Ps pattern supervises the speed itself, so the Sn speed checks and time gates of
// the pair beacons stand aside.
inline bool psPatternGoverns(SnInputs in) { return basics.psEnabled != 0 && in.psPatternActive != 0; }

// A beacon's speed limit is compared in single precision.
inline bool overSpeedOf(int32_t limitKmh) { return basics.speedKmh > static_cast<float>(limitKmh); }

}  // namespace corvane
