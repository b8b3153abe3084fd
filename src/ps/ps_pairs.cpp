// Beacon pairs (types 12, 55 and 50 with signal 0): the second beacon of a pair, while a Ps
// pattern is active, places the stop target of the set the first beacon chose.
#include "core/basics.h"
#include "ps/ps.h"
#include "ps/ps_internal.h"
#include "ps/ps_state.h"

namespace corvane {

// The dispatcher has opened the pair's window.
void psPairFirst(PairKind kind) {
    ps.psPairUsesB = psCodeWithin(95, 25.0) ? 1 : 0;
    if (kind != PairKind::type50) psConsumeCode();
}

// A stop target already set is never moved by a pair.
void psPairSecond(PairKind kind) {
    psCurvesMayChange();
    if (ps.psPatternActive != 1 || ps.psCutOut != 0) return;
    if (ps.psPairUsesB == 1 && ps.psStopTargetBM == 0.0) {
        ps.psStopTargetBM = basics.odometer + ps.psStopDistBM - basics.marginM;
        psConsumeCode();
    } else if (ps.psStopTargetAM == 0.0) {
        ps.psStopTargetAM = basics.odometer + ps.psStopDistAM - basics.marginM;
        if (kind != PairKind::type12) psConsumeCode();
    }
}

}  // namespace corvane
