// Sn's state across a run: what Load and Initialize set, and what the driver's keys and the
// P end change.
#include "sn/sn_state.h"
#include "core/sound_command.h"
#include "sn/sn.h"

namespace corvane {

void snLoad(const SettingsRecord& s) { sn.snSpeedTimerMs = s.SnSpeedTimer; }

void snInitialize() {
    sn.snState = 3;
    sn.snAlarmDeadlineMs = 0;
    sn.snGateDeadlineAMs = 0;
    sn.snGateDeadlineBMs = 0;
    sn.snGateStartMs = 0;
    sn.snTonePhase = 0;
    sn.confirmKeyUp = 1;
}

void snConfirmKeyDown() { sn.confirmKeyUp = 0; }

// An alarm is confirmed by releasing key 0 with the brake at or above the check notch.
void snConfirmKeyUp(bool brakeAtCheckNotch) {
    if (brakeAtCheckNotch && sn.snState == 2) {
        sn.snState = 3;
        sn.snConfirmSound = SoundCommand::once;
    }
    sn.confirmKeyUp = 1;
}

void snResetKey() {
    if (sn.snState == 3) sn.snState = 0;
}

// An alarm or emergency becomes confirmed, awaiting reset by key 1.
void snResetAfterStop() {
    if (sn.snState != 0) sn.snState = 3;
}

void snReset() { sn.snState = 0; }

void snOneShotSoundsSent() { sn.snToneASound = sn.snToneBSound = sn.snConfirmSound = SoundCommand::unchanged; }

}  // namespace corvane
