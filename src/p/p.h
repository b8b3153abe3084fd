// P: the frame phases and the beacon share of the transponder pattern supervision.
#pragma once

#include "core/records.h"

namespace corvane {

void pEmergencySoundEdge();  // phase 2, before the commands are formed
void pPatternCurves();       // phase 8: stop-target and slot patterns
void pEnd();                 // phase 9: the P end and reset
void pSupervise();           // phase 11, only while pEnabled is not 0

// The P share of types 3 to 10, 17 to 20 and 25 (type 9 only with a P value, type 19 only
// with optional 0).
void pBeacon(const BeaconRecord& beacon);

}  // namespace corvane
