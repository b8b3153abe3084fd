// The Sn shares of the beacon types. The dispatcher has already applied the signal and moving
// tests of the types that have them and opened the pair windows; the rest of each rule is here.
#include "core/arith.h"
#include "core/basics.h"
#include "core/status_flags.h"
#include "sn/sn.h"
#include "sn/sn_rules.h"
#include "sn/sn_state.h"

namespace corvane {

namespace {

constexpr int32_t alarmConfirmMs = 5000;

void emergency() { sn.snState = 1; }

}  // namespace

// Type 0: a signal at stop ahead. The driver has 5 s to confirm; an alarm in progress starts
// its 5 s again, and an emergency in progress is left alone.
void snAlarmBeacon(const BeaconRecord& beacon, SnInputs in) {
    if (beacon.signal != 0 || !moving() || sn.snState == 1 || pZoneHoldsSn(in.pZone)) return;
    sn.snState = 2;
    sn.snAlarmDeadlineMs = add32(basics.nowMs, alarmConfirmMs);
}

// Type 1 (signal 0, moving): stop at once, unless the status word holds Sn reset.
void snImmediateStop(const BeaconRecord&, SnInputs in) {
    if (snMayAct(in.pZone) && statusFlags.atcFlag53 == 0) emergency();
}

// Type 9 with an Sn value: the optional value is the limit, whatever the signal; a negative
// limit therefore stops every moving train.
void snSpeedCheckBeacon(const BeaconRecord& beacon, SnInputs in) {
    if (overSpeedOf(beacon.optional) && snMayAct(in.pZone)) emergency();
}

// First beacon of a pair. Type 12 checks a given limit at once or arms the gate that times the
// run to the second beacon; types 55 and 50 share one gate.
void snPairFirst(PairKind kind, const BeaconRecord& beacon, SnInputs in) {
    if (psPatternGoverns(in)) return;
    if (kind == PairKind::type12) {
        if (beacon.optional != 0 && overSpeedOf(beacon.optional) && snMayAct(in.pZone)) {
            emergency();
            return;
        }
        // Armed even while Sn may not act: it is read only when it may.
        sn.snGateDeadlineAMs = add32(basics.nowMs, sn.snSpeedTimerMs);
        return;
    }
    if (basics.snEnabled == 1) sn.snGateDeadlineBMs = add32(basics.nowMs, sn.snSpeedTimerMs);
}

// Second beacon of a pair: reached before the gate closed means the pair was run too fast.
// Type 12 times the run only when it carries no limit, and checks the limit otherwise.
void snPairSecond(PairKind kind, const BeaconRecord& beacon, SnInputs in) {
    if (!snMayAct(in.pZone)) return;
    if (kind == PairKind::type12) {
        if (sn.snGateDeadlineAMs > basics.nowMs && beacon.optional == 0) emergency();
        if (!psPatternGoverns(in) && beacon.optional != 0 && overSpeedOf(beacon.optional)) emergency();
        return;
    }
    if (sn.snGateDeadlineBMs > basics.nowMs) emergency();
}

// Types 60 and 61 time the run between them: a 61 reached sooner than its optional value (ms)
// after the 60 stops the train. Every 61 ends the gate, even at standstill.
void snGateBeacon(const BeaconRecord& beacon, SnInputs in) {
    if (beacon.type == 60) {
        if (basics.snEnabled == 1 && moving()) sn.snGateStartMs = basics.nowMs;
        return;
    }
    if (add32(sn.snGateStartMs, beacon.optional) > basics.nowMs && basics.snEnabled == 1 && beacon.signal == 0 &&
        !pZoneHoldsSn(in.pZone) && moving()) {
        emergency();
    }
    sn.snGateStartMs = 0;
}

}  // namespace corvane
