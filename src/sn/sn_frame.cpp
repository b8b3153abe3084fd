// The Sn phase of the frame: the state machine's timers, lamps and sounds, then the causes
// that hold Sn reset.
#include "core/basics.h"
#include "core/sound_command.h"
#include "core/status_flags.h"
#include "sn/sn.h"
#include "sn/sn_rules.h"
#include "sn/sn_state.h"

namespace corvane {

namespace {

// Position of the frame time within a cycle, from 0 up to the cycle length, also for a host
// clock below 0 (a plain remainder would be negative there and light the lamp with -1).
int32_t phaseIn(int32_t frameTimeMs, int32_t cycleMs) {
    const int32_t r = frameTimeMs % cycleMs;
    return r < 0 ? r + cycleMs : r;
}

// Emergency braking: the alarm lamp blinks, 375 ms dark then 375 ms lit.
void showEmergency(int32_t frameTimeMs) {
    sn.snAlarmSound = SoundCommand::continuous;
    sn.snResetWaitSound = SoundCommand::silent;
    sn.snNormalLamp = 0;
    sn.snAlarmLamp = phaseIn(frameTimeMs, 750) / 375;
}

// Alarm awaiting confirmation; once its deadline has passed it becomes emergency braking at
// once, outputs included.
void showAlarm(int32_t frameTimeMs) {
    sn.snAlarmSound = SoundCommand::continuous;
    sn.snResetWaitSound = SoundCommand::silent;
    sn.snAlarmLamp = 1;
    sn.snNormalLamp = 0;
    if (sn.snAlarmDeadlineMs < frameTimeMs) {
        sn.snState = 1;
        showEmergency(frameTimeMs);
    }
}

// Confirmed, awaiting reset: a tone at each change of half of a 500 ms cycle. The half last
// sounded is remembered across states, so a later return may begin with either tone.
void showAwaitingReset(int32_t frameTimeMs) {
    sn.snResetWaitSound = SoundCommand::continuous;
    const int32_t r = phaseIn(frameTimeMs, 500);
    if (r < 250 && sn.snTonePhase != 1) {
        sn.snToneASound = SoundCommand::once;
        sn.snTonePhase = 1;
    }
    if (r >= 250 && sn.snTonePhase != 2) {
        sn.snToneBSound = SoundCommand::once;
        sn.snTonePhase = 2;
    }
    sn.snAlarmSound = SoundCommand::silent;
    sn.snAlarmLamp = 0;
    sn.snNormalLamp = sn.confirmKeyUp;
}

void showNormal() {
    sn.snAlarmLamp = 0;
    sn.snNormalLamp = sn.confirmKeyUp;
    sn.snAlarmSound = SoundCommand::silent;
    sn.snResetWaitSound = SoundCommand::silent;
}

// Sn held reset: dark and silent in normal state. A tone started earlier in the frame stays.
void holdReset() {
    sn.snResetWaitSound = SoundCommand::silent;
    sn.snAlarmSound = SoundCommand::silent;
    sn.snAlarmLamp = 0;
    sn.snNormalLamp = 0;
    sn.snState = 0;
    sn.snAlarmDeadlineMs = 0;
}

}  // namespace

void snFrame(int32_t pZone) {
    const int32_t frameTimeMs = basics.nowMs;
    if (snMayAct(pZone)) {
        switch (sn.snState) {
            case 0: showNormal(); break;
            case 1: showEmergency(frameTimeMs); break;
            case 2: showAlarm(frameTimeMs); break;
            case 3: showAwaitingReset(frameTimeMs); break;
            default: break;
        }
    }
    // A P zone of value 1, Sn switched off, or the status word's flag hold Sn reset. The flag
    // is the one read back by the previous frame's output phase.
    if (pZoneHoldsSn(pZone) || basics.snEnabled == 0 || statusFlags.atcFlag53 != 0) holdReset();
}

}  // namespace corvane
