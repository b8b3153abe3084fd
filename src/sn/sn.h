// Sn: the frame phase and the beacon shares of the spot supervision.
#pragma once

#include "core/basics.h"
#include "core/records.h"

namespace corvane {

void snFrame();  // phase 13

void snAlarmBeacon(const BeaconRecord& beacon);                // type 0, after the Ps gradient
void snImmediateStop(const BeaconRecord& beacon);              // type 1 with signal 0, moving
void snSpeedCheckBeacon(const BeaconRecord& beacon);           // type 9 with a non-P value
void snPairFirst(PairKind kind, const BeaconRecord& beacon);   // after window and Ps bookkeeping
void snPairSecond(PairKind kind, const BeaconRecord& beacon);  // before the Ps part
void snGateBeacon(const BeaconRecord& beacon);                 // types 60 and 61

}  // namespace corvane
