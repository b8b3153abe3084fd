// The cab's settings and the status flags across a run.
#include "cab/cab_state.h"
#include "cab/cab.h"
#include "core/status_flags.h"

namespace corvane {

void cabReadStatusSetting(const SettingsRecord& s) { cab.atcDisplay = s.ATCdisplay; }

void cabLoad(const SettingsRecord& s) {
    cab.barFullGauge = s.BarFullGauge;
    cab.barFullNumber = s.BarFullNumber;
    cab.dirSetting = s.DIR;
}

void cabInitialize() {
    StatusFlags& f = statusFlags;
    f.atcFlag52 = f.atcFlag53 = f.atcFlag57 = f.atcFlag58 = f.atcFlag59 = f.atcFlag70 = f.atcFlag71 = 0;
    f.atcFlag54 = 1;
}

}  // namespace corvane
