// Helpers shared by the Ps beacon rules: the frequency-code register and the slot groups.
#pragma once

#include <cstdint>

#include "core/records.h"

namespace corvane {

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
