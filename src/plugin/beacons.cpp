#include "plugin/beacons.h"

#include "core/arith.h"
#include "core/basics.h"
#include "core/beacon_types.h"
#include "p/p.h"
#include "p/p_state.h"
#include "ps/ps.h"
#include "ps/ps_state.h"
#include "sn/sn.h"

namespace corvane {

namespace {

// What Sn reads of P and Ps, taken as Sn's share of the beacon runs.
SnInputs snInputs() { return {p.pZone, ps.psPatternActive}; }

struct PairWindow {
    double* own;
    double* otherA;
    double* otherB;
    double openLengthM;
};

PairWindow windowOf(PairKind kind) {
    switch (kind) {
        case PairKind::type12: return {&basics.snWindowAM, &basics.snWindowBM, &basics.snWindowCM, 30.0};
        case PairKind::type55: return {&basics.snWindowBM, &basics.snWindowAM, &basics.snWindowCM, 25.0};
        case PairKind::type50: break;
    }
    return {&basics.snWindowCM, &basics.snWindowAM, &basics.snWindowBM, 25.0};
}

// Types 12, 55 and 50 (signal 0) come in pairs: the first opens a distance window, and a beacon
// of the same type while its window is open is the second. Sn and Ps both act on each.
void pairBeacon(PairKind kind, const BeaconRecord& beacon) {
    PairWindow w = windowOf(kind);
    if (*w.own > 0.0 && *w.own < 25.0) {
        snPairSecond(kind, beacon, snInputs());
        psPairSecond(kind);
        return;
    }
    if (*w.otherA == 0.0 && *w.otherB == 0.0) {
        *w.own = w.openLengthM;
        psPairFirst(kind);
    }
    snPairFirst(kind, beacon, snInputs());
}

// Type 9 carries a P limit (10000 or more, not a multiple of 100) or a P release (0); every
// other value is an Sn speed check.
bool isPValueOfType9(int32_t optional) { return (optional >= 10000 && optional % 100 != 0) || optional == 0; }

// Type 64: the line's maximum speed, bounded by PsMaxspeed.
void lowerLineMaxSpeed(int32_t optional) {
    const int32_t v = abs32(optional);
    basics.maxSpeedKmh = v <= basics.maxSpeedCapKmh ? v : basics.maxSpeedCapKmh;
}

}  // namespace

// Each route hands the beacon to the systems core/beacon_types.h lists for it.
void setBeaconData(const BeaconRecord& beacon) {
    switch (beaconRoute(beacon.type)) {
        case BeaconRoute::gradientAndAlarm:
            if (basics.snEnabled != 1) return;
            psGradientBeacon(beacon);
            snAlarmBeacon(beacon, snInputs());
            psUpdateDecelerations();
            return;
        case BeaconRoute::releaseOrStop:
            if (beacon.signal != 0) {
                psReleaseBeacon(beacon);
            } else if (moving()) {
                snImmediateStop(beacon, snInputs());
                psCreepZoneStart();
            }
            psFixedLimitAReset();
            return;
        case BeaconRoute::p: pBeacon(beacon); return;
        case BeaconRoute::pOrSpeedCheck:
            if (!moving()) return;
            if (isPValueOfType9(beacon.optional)) {
                pBeacon(beacon);
            } else {
                snSpeedCheckBeacon(beacon, snInputs());
            }
            return;
        case BeaconRoute::ps: psBeacon(beacon); return;
        case BeaconRoute::lineMaximum:
            lowerLineMaxSpeed(beacon.optional);
            psMaxSpeedBeacon();
            return;
        case BeaconRoute::pair12:
            if (beacon.signal == 0 && moving()) pairBeacon(PairKind::type12, beacon);
            return;
        case BeaconRoute::psAndP:
            if (!moving()) return;
            psBeacon(beacon);
            pBeacon(beacon);
            return;
        case BeaconRoute::fixedLimitA:
            if (beacon.optional == 30 || beacon.optional == 50) psBeacon(beacon);
            if (beacon.optional == 0) pBeacon(beacon);
            return;
        case BeaconRoute::fixedLimitB:
            if (!psFixedLimitBBeacon(beacon)) pBeacon(beacon);
            return;
        case BeaconRoute::pair50:
            if (!moving()) return;
            if (beacon.signal == 0) {
                pairBeacon(PairKind::type50, beacon);
            } else if (!psCutOutBeacon(beacon)) {
                return;
            }
            psStoreCode(108);
            return;
        case BeaconRoute::pair55:
            if (beacon.signal == 0 && moving()) pairBeacon(PairKind::type55, beacon);
            return;
        case BeaconRoute::snGate: snGateBeacon(beacon, snInputs()); return;
        case BeaconRoute::none: return;
    }
}

}  // namespace corvane
