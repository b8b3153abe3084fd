// The Ps share of the beacons: gradients, releases, the creep zone, long targets, the code
// coil, the fixed limits, the line's maximum speed and the cut-out coil. The frequency coil
// (type 70), the pairs and the slot beacons have their own files.
#include "core/arith.h"
#include "core/basics.h"
#include "ps/ps.h"
#include "ps/ps_internal.h"
#include "ps/ps_state.h"

namespace corvane {

namespace {

constexpr double creepZoneM = 80.0;

// Types 1 and 13: clear what the set holds; on set B every clearing also uses up code 95.
void releaseSet(bool setB) {
    if (psLongTarget(setB) != 0.0) {
        psLongTarget(setB) = 0.0;
        if (setB) psConsumeCode();
    }
    if (psStopTarget(setB) != 0.0) {
        psStopTarget(setB) = 0.0;
        psGrade(setB) = 0;
        if (setB) psConsumeCode();
    }
}

// Type 11: the long target, on set B right after code 95.
void longTargetBeacon(const BeaconRecord& beacon) {
    if (beacon.signal != 0 || psIsCutOut() || !moving()) return;
    const double target = basics.odometer + psLongTargetAheadM - basics.marginM;
    if (psCodeWithin(95, 25.0)) {
        ps.psLongTargetBM = target;
        psConsumeCode();
    } else {
        ps.psLongTargetAM = target;
    }
}

// Type 13: release; at standstill always set A.
void releaseBeacon13(const BeaconRecord& beacon) {
    const bool setB = psCodeWithin(95, 25.0) && moving();
    if (beacon.signal != 0 && !psIsCutOut()) releaseSet(setB);
}

// Type 19: fixed limit A of 30 or 50 right after code 108.
void fixedLimitABeacon(const BeaconRecord& beacon) {
    if (beacon.optional != 30 && beacon.optional != 50) return;
    if (ps.psCodeDistanceM < 5.0 && ps.psCode == 108 && !psIsCutOut()) {
        psSetFixedLimitA(beacon.optional);
        psConsumeCode();
    }
}

}  // namespace

void psBeacon(const BeaconRecord& beacon) {
    psCurvesMayChange();
    switch (beacon.type) {
        case 11: longTargetBeacon(beacon); return;
        case 13: releaseBeacon13(beacon); return;
        case 14:
            if (moving()) psStoreCode(beacon.optional);
            return;
        case 15:
        case 16:
        case 17:
        case 18: psSlotBeacon(beacon); return;
        case 19: fixedLimitABeacon(beacon); return;
        case 70: psFrequencyCoil(beacon); return;
        default: return;
    }
}

// Type 0: a gradient belongs to set A after code 108 (which it uses up) or to set B after
// code 95 (which stays), and only once the code lies more than 25 m back.
void psGradientBeacon(const BeaconRecord& beacon) {
    psCurvesMayChange();
    if (!(ps.psCodeDistanceM > 25.0) || psIsCutOut()) return;
    if (ps.psCode == 108) {
        if (beacon.optional != 0) ps.psGradeA = abs32(beacon.optional);
        psConsumeCode();
    } else if (ps.psCode == 95) {
        if (beacon.optional != 0) ps.psGradeB = abs32(beacon.optional);
    }
}

// Type 1 with a non-zero signal: release of set B right after code 95, else of set A.
void psReleaseBeacon(const BeaconRecord&) {
    psCurvesMayChange();
    const bool setB = psCodeWithin(95, 25.0);
    if (!psIsCutOut()) releaseSet(setB);
}

// Type 1 with signal 0, moving: a creep zone behind a set-A target.
void psCreepZoneStart() {
    psCurvesMayChange();
    if ((ps.psLongTargetAM != 0.0 || ps.psStopTargetAM != 0.0) && !psIsCutOut()) {
        ps.psCreepEndM = basics.odometer + creepZoneM;
    }
}

// Type 64, once the dispatcher has set the line's maximum speed: both fixed limits follow it.
void psMaxSpeedBeacon() {
    psCurvesMayChange();
    psSetFixedLimitA(basics.maxSpeedKmh);
    psSetFixedLimitB(basics.maxSpeedKmh);
}

void psFixedLimitAReset() {
    psCurvesMayChange();
    psSetFixedLimitA(basics.maxSpeedKmh);
}

// Type 20: fixed limit B of 25 at under 3 m after code 108, back to the maximum at 3 to 6 m.
bool psFixedLimitBBeacon(const BeaconRecord&) {
    psCurvesMayChange();
    const double d = ps.psCodeDistanceM;
    if (d > 0.0 && d < 3.0 && ps.psCode == 108 && !psIsCutOut()) {
        psSetFixedLimitB(25);
        psConsumeCode();
    }
    if (d >= 3.0 && d < 6.0 && ps.psCode == 108 && !psIsCutOut()) {
        psSetFixedLimitB(basics.maxSpeedKmh);
        psConsumeCode();
        return true;
    }
    return false;
}

// Type 50 with a non-zero signal: after code 90 at under 3 m Ps is cut out, at 3 to 6 m it is
// cut back in. False when the beacon carries a value, which makes it no Ps coil at all.
bool psCutOutBeacon(const BeaconRecord& beacon) {
    psCurvesMayChange();
    if (beacon.optional != 0) return false;
    if (ps.psCode == 90) {
        const double d = ps.psCodeDistanceM;
        if (d > 0.0 && d < 3.0) {
            ps.psCutOut = 1;
        } else if (d >= 3.0 && d < 6.0 && ps.psCutOut == 1) {
            ps.psCutOut = 0;
        }
    }
    return true;
}

}  // namespace corvane
