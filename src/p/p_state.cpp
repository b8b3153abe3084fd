#include "p/p_state.h"
#include "p/p_slots.h"
#include "settings/settings_record.h"

namespace corvane {

PState p;

bool pWestApplies() { return settings.West == 1 || (settings.West == 2 && p.pWestOn == 1); }

}  // namespace corvane
