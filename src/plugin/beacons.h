// Beacon dispatch: every beacon the train passes, by type, to the systems that share it.
#pragma once

#include "core/records.h"

namespace corvane {

void setBeaconData(const BeaconRecord& beacon);

}  // namespace corvane
