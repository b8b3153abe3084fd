// Ps: the coil-fed pattern supervision, its frame phases, beacon shares and the driver's key.
#pragma once

#include <cstdint>

#include "core/basics.h"
#include "core/records.h"
#include "settings/settings_record.h"

namespace corvane {

// Load and Initialize.
void psLoad(const SettingsRecord& s);  // Speedmeter and Psdecelerate; cut back in
void psInitialize();                   // no code, target, slot or brake; limits at the line maximum

// The driver's key.
void psResetAfterStop();  // key 3 after a protection stop: the brake goes

// Frame phases, in frame order.
void psAdvanceCodeDistance(double stepM);          // phase 1: the distance since the last code
void psWrongDirectionCheck(float signedSpeedKmh);  // phase 4
void psFrameValues(bool pStopTargetSet);           // phase 5: gradients, decelerations, idle lift
void psPatternCurves();                            // phase 6
void psSettleDeferred();   // each target's own pattern, left by the frame while every target lies ahead
void psCutOutClearing();   // phase 7
void psGoverningSpeeds();  // phase 10
// Phase 12. While P is active and not overridden, Ps leaves it room above P's pattern.
void psSupervise(double pPatternKmh, bool pActiveNotOverridden);
void psOneShotSoundsSent();  // phase 15: its one-shot sound commands become "unchanged"

// Beacon shares. psBeacon takes the types only Ps reads (11, 13, 14, 15, 16, 70), the Ps
// part of types 17 and 18 and type 19 with optional 30 or 50.
void psBeacon(const BeaconRecord& beacon);
void psGradientBeacon(const BeaconRecord& beacon);  // type 0, before the Sn alarm
void psUpdateDecelerations();                       // type 0, after the Sn alarm
void psReleaseBeacon(const BeaconRecord& beacon);   // type 1 with a non-zero signal
void psCreepZoneStart();                            // type 1 with signal 0, after the Sn stop
void psFixedLimitAReset();                          // type 1, last
void psPairFirst(PairKind kind);                    // first beacon of a pair, window opened
void psPairSecond(PairKind kind);                   // second beacon of a pair, after Sn
bool psCutOutBeacon(const BeaconRecord& beacon);    // type 50 with a non-zero signal; false: stop
void psStoreCode(int32_t code);
void psMaxSpeedBeacon();                               // type 64, once the line maximum is set
bool psFixedLimitBBeacon(const BeaconRecord& beacon);  // type 20; true when the handling ends

}  // namespace corvane
