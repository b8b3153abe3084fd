// Every piece of module-wide state, defined here beside the reset that puts it all back to a
// freshly loaded module. Each system's state is written only by that system's own files (the
// frame, the dispatcher and the event entry points call them); the basics are written by the
// frame, Load and Initialize and by the beacon dispatcher.
#include "plugin/module_state.h"

#include "cab/cab_state.h"
#include "core/basics.h"
#include "core/driver_controls.h"
#include "core/status_flags.h"
#include "eb/eb_state.h"
#include "p/p_curve_cache.h"
#include "p/p_state.h"
#include "plugin/lifecycle.h"
#include "plugin/recording.h"
#include "ps/ps_state.h"
#include "settings/settings_record.h"
#include "sn/sn_state.h"

namespace corvane {

Basics basics;
DriverControls controls;
StatusFlags statusFlags;
PsState ps;
PState p;
PCurveCache pCurveCache;
SnState sn;
EbState eb;
CabState cab;
char modulePath[modulePathSize];
char moduleOwnFile[modulePathSize];
bool loadedBefore;

// Holds its defaults from the moment the module is mapped, before any of its code runs.
constinit SettingsRecord settings;

void resetModuleState() {
    basics = Basics{};
    controls = DriverControls{};
    statusFlags = StatusFlags{};
    ps = PsState{};
    p = PState{};
    pCurveCache = PCurveCache{};
    sn = SnState{};
    eb = EbState{};
    cab = CabState{};
    settings = SettingsRecord{};
    modulePath[0] = '\0';
    moduleOwnFile[0] = '\0';
    loadedBefore = false;
}

}  // namespace corvane
