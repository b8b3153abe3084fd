// The output phase of the frame (after the EB update) and the end-of-frame reset of the cab's
// one-shot sound command.
#include "cab/cab.h"
#include "cab/cab_state.h"
#include "cab/output_steps.h"
#include "core/sound_command.h"

namespace corvane {

bool writeOutputs(int32_t* panel, int32_t* sound) {
    reverserAndAux();
    const bool pHeldReset = writeSystemElements(panel, sound);
    writeSpeedBar(panel);
    writeLimitBar(panel, readStatusInterface(panel, sound));
    return pHeldReset;
}

void cabOneShotSoundsSent() { cab.sound8Command = SoundCommand::unchanged; }

}  // namespace corvane
