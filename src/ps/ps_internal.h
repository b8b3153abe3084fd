// Helpers shared by the Ps beacon rules and curves: the frequency-code register, the cut-out,
// the fixed limits and the slot groups.
#pragma once

#include <cstdint>

#include "core/arith.h"
#include "core/constants.h"
#include "core/records.h"
#include "ps/ps_state.h"

namespace corvane {

// A long target (the signal the long pattern brakes towards) lies this far ahead of the coil
// or beacon that arms it, less the stopping margin. In metres.
constexpr double psLongTargetAheadM = 655.0;

// No beacon releases a group-1 slot (slots 1 and 2): it holds its speed this far past its
// target and is free again beyond. In metres.
constexpr double psGroup1HoldM = 50.0;

// Ps is cut out (type 50 after code 90) until a coil cuts it back in: nothing of it is armed.
inline bool psIsCutOut() { return ps.psCutOut != 0; }

// A fixed limit and its warning speed, the margin below it.
inline void psSetFixedLimitA(int32_t kmh) {
    ps.psFixedLimitAKmh = kmh;
    ps.psFixedWarnAKmh = sub32(kmh, warnBelowPatternKmh);
}

inline void psSetFixedLimitB(int32_t kmh) {
    ps.psFixedLimitBKmh = kmh;
    ps.psFixedWarnBKmh = sub32(kmh, warnBelowPatternKmh);
}

// A beacon, Load or Initialize may have changed what the curves are worked out from: the next
// frame works every curve out (ps_curves.cpp).
void psCurvesMayChange();

// The last stored code is CODE and the train has run less than METRES since it was stored.
bool psCodeWithin(int32_t code, double metres);
void psConsumeCode();

// Both stop-supervision sets: A (false) or B (true).
double& psLongTarget(bool setB);
double& psStopTarget(bool setB);
int32_t& psGrade(bool setB);

// Slot groups 1 to 4 (slots 1-2, 3-4, 5-6, 7-8), filled and released by a coil that follows
// code 90 within 25 m. The caller has checked the code and that Ps is not cut out.
void psFillGroup(int group);
void psReleaseInGroup(int group);

// Type 70, the frequency coil (ps_frequency_coil.cpp).
void psFrequencyCoil(const BeaconRecord& beacon);

// Types 15 to 18: slot speeds carried by the beacon.
void psSlotBeacon(const BeaconRecord& beacon);

}  // namespace corvane
