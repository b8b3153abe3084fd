// Placeholder until the Sn supervision lands.
#include "sn/sn.h"
#include "sn/sn_state.h"

namespace corvane {

SnState sn;

void snFrame() {}
void snAlarmBeacon(const BeaconRecord&) {}
void snImmediateStop(const BeaconRecord&) {}
void snSpeedCheckBeacon(const BeaconRecord&) {}
void snPairFirst(PairKind, const BeaconRecord&) {}
void snPairSecond(PairKind, const BeaconRecord&) {}
void snGateBeacon(const BeaconRecord&) {}

}  // namespace corvane
