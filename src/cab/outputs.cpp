// The output phase of the frame (after the EB update) and the end-of-frame reset of the
// one-shot sound commands.
#include "cab/cab.h"
#include "cab/cab_state.h"
#include "cab/output_steps.h"
#include "core/sound_command.h"
#include "p/p_state.h"
#include "ps/ps_state.h"
#include "sn/sn_state.h"

namespace corvane {

bool writeOutputs(int32_t* panel, int32_t* sound) {
    writeSnElements(panel, sound);
    writeEbElements(panel, sound);
    reverserAndAux();
    const bool pHeldReset = writePElements(panel, sound);
    writePsElements(panel, sound);
    writeSpeedBar(panel);
    const StatusReadBack read = readStatusElements(panel);
    deriveStatusFlags(sound[24], read);
    const double limitKmh = statusLimitKmh(panel, sound, read);
    mirrorStatusFlags(panel);
    writeLimitBar(panel, limitKmh);
    return pHeldReset;
}

// A 1 (start once) has reached the host in this frame; from the next frame on the sound runs
// unchanged.
void resetOneShotSounds() {
    static constexpr int32_t* oneShots[] = {
        &ps.psPatternSound, &ps.psWarnSound,    &ps.psClearSound, &ps.psBrakeSound,
        &p.pBellSound,      &p.pEmergencySound, &sn.snToneASound, &sn.snToneBSound,
        &sn.snConfirmSound, &cab.sound8Command, &p.pChimeASound,  &p.pChimeBSound,
    };
    for (int32_t* command : oneShots) *command = SoundCommand::unchanged;
}

}  // namespace corvane
