// Placeholder until the Ps supervision lands: every Ps phase and beacon share does nothing.
#include "ps/ps.h"
#include "ps/ps_state.h"

namespace corvane {

PsState ps;

void psWrongDirectionCheck(float) {}
void psFrameValues() {}
void psPatternCurves() {}
void psCutOutClearing() {}
void psGoverningSpeeds() {}
void psSupervise() {}
void psBeacon(const BeaconRecord&) {}
void psGradientBeacon(const BeaconRecord&) {}
void psUpdateDecelerations() {}
void psReleaseBeacon(const BeaconRecord&) {}
void psCreepZoneStart() {}
void psFixedLimitAReset() {}
void psPairFirst(PairKind) {}
void psPairSecond(PairKind) {}
bool psCutOutBeacon(const BeaconRecord&) { return true; }
void psStoreCode(int32_t) {}
bool psFixedLimitBBeacon(const BeaconRecord&) { return false; }

}  // namespace corvane
