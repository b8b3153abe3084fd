// P's state across a run: what Load and Initialize set, and what the driver's keys and the
// status flags change.
#include "p/p_state.h"
#include "core/arith.h"
#include "core/basics.h"
#include "core/constants.h"
#include "core/sound_command.h"
#include "p/p.h"
#include "p/p_curve_cache.h"
#include "p/p_slots.h"

namespace corvane {

void pLoad(const SettingsRecord& s) {
    // A new deceleration changes every curve's factor, so the deferred frame's patterns are stored
    // and the window ends before pDecel changes.
    pCurvesChanged();
    p.pDecel = s.Pdecelerate;
    p.pWest = s.West;
    p.pDualSlots = 0;
}

void pInitialize() {
    // Settling first works out the deferred frame's patterns with the targets and slots it saw,
    // before they are cleared below.
    pCurvesChanged();
    const int32_t maxKmh = basics.maxSpeedKmh;
    p.pStopTargetM = p.pOverrunEndM = p.pEndM = 0.0;
    for (PLimitSlot& slot : p.pSlots) slot.positionM = 0.0;
    p.pZone = p.pBrake = p.pApproachOn = p.pOverrideOn = p.pActive = 0;
    p.pOverrideDeadlineMs = 0;
    p.pStopId = 9;
    // This is the same floor governingPatterns starts from when no slot is occupied.
    p.pSlotFloorKmh = sub32(maxKmh, warnBelowPatternKmh);
    p.pReleaseKmh = maxKmh;
    p.pWestOn = 0;
    p.pBellSound = SoundCommand::unchanged;
    p.pEmergencySound = SoundCommand::silent;
    p.pEmergencySoundLatch = 0;
    p.pOverrideSound = SoundCommand::silent;
}

void pResetAfterStop() {
    if (p.pBrake == 0) return;
    p.pBrake = 0;
    p.pReleaseKmh = basics.maxSpeedKmh;
    p.pEmergencySound = SoundCommand::silent;
}

// Switching on leaves the deadline at 0, so overrideUpkeep sets the 60 s deadline on the next
// supervision frame.
void pToggleOverride() {
    if (p.pOverrideOn == 1) {
        p.pOverrideOn = 0;
        p.pOverrideDeadlineMs = 0;
        p.pBellSound = SoundCommand::once;
        p.pOverrideSound = SoundCommand::silent;
    } else {
        p.pOverrideOn = 1;
        p.pOverrideSound = SoundCommand::continuous;
    }
}

void pLeaveZone() { p.pZone = 0; }

void pDropBrake() { p.pBrake = 0; }

// The override sound is left alone, since it stays continuous while the override is on.
void pOneShotSoundsSent() {
    p.pBellSound = p.pEmergencySound = p.pChimeASound = p.pChimeBSound = SoundCommand::unchanged;
}

bool pWestApplies() { return p.pWest == 1 || (p.pWest == 2 && p.pWestOn == 1); }

}  // namespace corvane
