// The speed bar (panel 18) and the limit bar (panel 19): barFullNumber is a full bar, reached
// at barFullGauge km/h.
#include "cab/cab_state.h"
#include "cab/output_steps.h"
#include "core/arith.h"
#include "core/basics.h"
#include "core/cab_elements.h"
#include "core/status_flags.h"
#include "p/p_state.h"
#include "ps/ps_state.h"

namespace corvane {

namespace {

using E = PanelElement;

bool psSupervising() { return basics.psEnabled != 0 && ps.psCutOut == 0; }
bool pSupervising() { return basics.pEnabled != 0 && p.pOverrideOn != 1; }

// Load makes the gauge positive; before Load it is 0 and a bar would be a division by 0.
bool hasScale() { return cab.barFullGauge > 0.0; }

}  // namespace

int32_t barValue(double speedKmh) { return toInt32(cab.barFullNumber * speedKmh / cab.barFullGauge); }

void writeSpeedBar(int32_t* panel) {
    // Panel 52 and 53 are read before this frame's mirror writes them.
    const bool shown = pSupervising() || psSupervising() ||
                       (panel[E::statusFlag53] != 0 && panel[E::statusFlag52] != 0 && cab.atcDisplay != 0);
    if (!shown || !hasScale()) {
        panel[E::speedBar] = 0;
        return;
    }
    // The product is single precision; only the division is double. Not clamped.
    const float scaled = static_cast<float>(cab.barFullNumber) * basics.speedKmh;
    panel[E::speedBar] = toInt32(static_cast<double>(scaled) / cab.barFullGauge);
}

void writeLimitBar(int32_t* panel, double limitKmh) {
    if (!hasScale()) {
        panel[E::limitBar] = 0;
        return;
    }
    // Read once: the branches below would otherwise load them again.
    const bool psOn = psSupervising();
    const bool pOn = pSupervising();
    const double psKmh = ps.psPatternKmh;
    const double pKmh = p.pPatternKmh;
    const bool statusLimitOverruled = (psKmh < limitKmh && psOn) || (pKmh < limitKmh && pOn) || cab.atcDisplay == 0 ||
                                      (statusFlags.atcFlag54 != 0 && statusFlags.atcFlag59 == 0 &&
                                       statusFlags.atcFlag71 == 0 && statusFlags.atcFlag70 == 0);
    int32_t bar;
    if (!statusLimitOverruled) {
        bar = barValue(limitKmh);
    } else if (psKmh >= pKmh && pOn) {
        bar = barValue(pKmh);
    } else if (psOn) {
        bar = barValue(psKmh);
    } else if (basics.pEnabled == 0 && basics.psEnabled == 0) {
        bar = 0;
    } else {
        bar = cab.barFullNumber;
    }
    panel[E::limitBar] = bar > cab.barFullNumber ? cab.barFullNumber : bar;
}

}  // namespace corvane
