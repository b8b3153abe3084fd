// Sn: the spot supervision by beacons at signals, its frame phase and the driver's keys.
#pragma once

#include <cstdint>

#include "core/basics.h"
#include "core/records.h"
#include "settings/settings_record.h"

namespace corvane {

// Load and Initialize.
void snLoad(const SettingsRecord& s);  // the pair timer, SnSpeedTimer
void snInitialize();                   // confirmed, awaiting reset; every timer off

// The driver's keys, and the reset another system causes.
void snConfirmKeyDown();                      // key 0 pressed
void snConfirmKeyUp(bool brakeAtCheckNotch);  // key 0 released: confirms an alarm
void snResetKey();                            // key 1: back to normal once confirmed
void snResetAfterStop();                      // key 3 after a protection stop
void snReset();                               // passing the P end: back to normal

// What Sn reads of P and Ps, handed over by the dispatcher as they stand when Sn's share of a
// beacon runs.
struct SnInputs {
    int32_t pZone;            // P's zone: 1 holds Sn reset
    int32_t psPatternActive;  // Ps's pattern flag: while it governs, the pair checks stand aside
};

// The frame.
void snFrame(int32_t pZone);  // phase 13, with P's zone as the frame leaves it
void snOneShotSoundsSent();   // phase 15: its one-shot sound commands become "unchanged"

// Beacon shares.
void snAlarmBeacon(const BeaconRecord& beacon, SnInputs in);                // type 0, after the Ps gradient
void snImmediateStop(const BeaconRecord& beacon, SnInputs in);              // type 1 with signal 0, moving
void snSpeedCheckBeacon(const BeaconRecord& beacon, SnInputs in);           // type 9 with a non-P value
void snPairFirst(PairKind kind, const BeaconRecord& beacon, SnInputs in);   // after window and Ps bookkeeping
void snPairSecond(PairKind kind, const BeaconRecord& beacon, SnInputs in);  // before the Ps part
void snGateBeacon(const BeaconRecord& beacon, SnInputs in);                 // types 60 and 61

}  // namespace corvane
