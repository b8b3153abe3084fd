// Type 70, the frequency coil: its code in `optional` arms the stop supervision, releases it,
// sets slots or fixed limits in combination with the code before it, or is stored itself.
#include "core/basics.h"
#include "ps/ps.h"
#include "ps/ps_internal.h"
#include "ps/ps_state.h"

namespace corvane {

namespace {

constexpr double stopTargetAheadM = 100.0;

// Under 3 m after code 90 the second coil releases a slot of its group; otherwise it fills it.
void slotCombination(int group) {
    const double d = ps.psCodeDistanceM;
    if (d > 0.0 && d < 3.0) {
        psReleaseInGroup(group);
    } else {
        psFillGroup(group);
    }
}

// Code 80 with signal 0: the stop-pattern coil.
void stopPatternCoil() {
    if (psCodeWithin(95, 25.0)) {
        if (psIsCutOut()) return;
        ps.psLongTargetBM = basics.odometer + psLongTargetAheadM - basics.marginM;
    } else if (psCodeWithin(108, 25.0)) {
        if (psIsCutOut()) return;
        ps.psStopTargetAM = basics.odometer + stopTargetAheadM - basics.marginM;
    } else {
        if (psIsCutOut()) return;
        ps.psLongTargetAM = basics.odometer + psLongTargetAheadM - basics.marginM;
    }
    psConsumeCode();
}

// Code 103 with a non-zero signal: release of set B right after code 95, else of set A.
void releaseCoil() {
    const bool setB = psCodeWithin(95, 25.0);
    if (psIsCutOut()) return;
    psConsumeCode();
    psLongTarget(setB) = 0.0;
    psStopTarget(setB) = 0.0;
    psGrade(setB) = 0;
}

void code95() {
    if (psCodeWithin(90, 25.0) && !psIsCutOut()) {
        psFillGroup(1);
    } else {
        psStoreCode(95);
    }
}

// Code 90 after code 90 sets group 4; after code 108 it sets fixed limit A (50 under 3 m,
// 30 beyond 3 m); on its own it is stored.
void code90() {
    const double d = ps.psCodeDistanceM;
    if (psCodeWithin(90, 25.0) && !psIsCutOut()) {
        slotCombination(4);
    } else if (psCodeWithin(108, 6.0) && !psIsCutOut()) {
        if (d > 0.0 && d < 3.0) {
            psSetFixedLimitA(50);
            psConsumeCode();
        } else if (d > 3.0) {
            psSetFixedLimitA(30);
            psConsumeCode();
        }
    } else {
        psStoreCode(90);
    }
}

// Code 85 after code 108 sets fixed limit B (25 under 3 m, back to the maximum beyond 3 m);
// after code 90 it sets group 2. It is never stored.
void code85() {
    const double d = ps.psCodeDistanceM;
    if (psCodeWithin(108, 6.0)) {
        if (psIsCutOut()) return;
        if (d > 0.0 && d < 3.0) {
            psSetFixedLimitB(25);
            psConsumeCode();
        } else if (d > 3.0) {
            psSetFixedLimitB(basics.maxSpeedKmh);
            psConsumeCode();
        }
    } else if (psCodeWithin(90, 25.0) && !psIsCutOut()) {
        slotCombination(2);
    }
}

// Code 80 with a non-zero signal after code 90 sets group 3.
void code80() {
    if (psCodeWithin(90, 25.0) && !psIsCutOut()) slotCombination(3);
}

}  // namespace

void psFrequencyCoil(const BeaconRecord& beacon) {
    if (!moving()) return;
    const int32_t code = beacon.optional;
    if (beacon.signal == 0 && code == 80) {
        stopPatternCoil();
    } else if (beacon.signal != 0 && code == 103) {
        releaseCoil();
    } else if (code == 95) {
        code95();
    } else if (code == 90) {
        code90();
    } else if (code == 85) {
        code85();
    } else if (code == 80) {
        code80();
    }
}

}  // namespace corvane
