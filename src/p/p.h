// P: the transponder pattern supervision, its frame phases, the driver's keys and the resets
// other parts of the frame cause.
#pragma once

#include "core/records.h"
#include "settings/settings_record.h"

namespace corvane {

// Load and Initialize.
void pLoad(const SettingsRecord& s);  // Pdecelerate and West; dual slots off
void pInitialize();                   // no target, slot, zone, brake or override

// The driver's keys.
void pResetAfterStop();  // key 3 after a protection stop: the brake demand goes
void pToggleOverride();  // key 4; its 60 s deadline is armed by the next frame

// Frame phases, in frame order.
void pEmergencySoundEdge(bool psAlsoBrakes);  // phase 2, before the commands are formed
void pPatternCurves();                        // phase 8: stop-target and slot patterns
void pSettleDeferred();                       // each slot's own pattern, left by the frame while every slot lies ahead
bool pEndReached();                           // phase 9: the P end passed, or the status flag holds P reset
void pClear();                                // phase 9, once the end is reached
void pSupervise();                            // phase 11, only while pEnabled is not 0
void pOneShotSoundsSent();                    // phase 15: its one-shot sound commands become "unchanged"

// Resets the frame causes outside P's own phases.
void pLeaveZone();  // without P there is no P zone (before the Sn phase)
void pDropBrake();  // the status flag that holds P reset drops the brake demand (output phase)

// The P share of types 3 to 10, 17 to 20 and 25 (type 9 only with a P value, type 19 only
// with optional 0).
void pBeacon(const BeaconRecord& beacon);

}  // namespace corvane
