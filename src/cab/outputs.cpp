// The output phase of the frame (after the EB update) and the end-of-frame reset of the cab's
// one-shot sound command.
#include "cab/cab.h"
#include "cab/cab_state.h"
#include "cab/output_steps.h"
#include "core/cab_elements.h"
#include "core/sound_command.h"

namespace corvane {

bool writeOutputs(int32_t* panel, int32_t* sound) {
    settleStartedSounds(sound);
    writeSnElements(panel, sound);
    writeEbElements(panel, sound);
    reverserAndAux();
    const bool pHeldReset = writePElements(panel, sound);
    writePsElements(panel, sound);
    writeSpeedBar(panel);
    const StatusReadBack read = readStatusElements(panel);
    deriveStatusFlags(sound[SoundElement::statusWord], read);
    const double limitKmh = statusLimitKmh(panel, sound, read);
    mirrorStatusFlags(panel);
    writeLimitBar(panel, limitKmh);
    return pHeldReset;
}

void cabOneShotSoundsSent() { cab.sound8Command = SoundCommand::unchanged; }

}  // namespace corvane
