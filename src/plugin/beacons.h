// Beacon dispatch: every beacon the train passes, by type, to the systems that share it.
#pragma once

#include "plugin/records.h"

namespace corvane {

// The three beacon-pair kinds and their distance windows: type 12 (snWindowAM, 30 m),
// type 55 (snWindowBM, 25 m) and type 50 with signal 0 (snWindowCM, 25 m).
enum class PairKind { type12, type55, type50 };

void setBeaconData(const BeaconRecord& beacon);

}  // namespace corvane
