// The host's records, for the hosts in this tree that include them by this name (corvane-sim's
// trace, chart and train model). The module itself includes core/records.h.
#pragma once

#include "core/records.h"
