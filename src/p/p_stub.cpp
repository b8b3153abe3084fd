// Placeholder until the P supervision lands.
#include "p/p.h"
#include "p/p_state.h"

namespace corvane {

PState p;

void pEmergencySoundEdge() {}
void pPatternCurves() {}
void pEnd() {}
void pSupervise() {}
void pBeacon(const BeaconRecord&) {}

}  // namespace corvane
