#include "plugin/module_state.h"

#include "cab/cab_state.h"
#include "eb/eb_state.h"
#include "p/p_state.h"
#include "core/basics.h"
#include "plugin/controls.h"
#include "plugin/lifecycle.h"
#include "ps/ps_state.h"
#include "settings/settings_record.h"
#include "sn/sn_state.h"

namespace corvane {

void resetModuleState() {
    basics = Basics{};
    controls = DriverControls{};
    ps = PsState{};
    p = PState{};
    sn = SnState{};
    eb = EbState{};
    cab = CabState{};
    settings = SettingsRecord{};
    modulePath[0] = '\0';
}

}  // namespace corvane
