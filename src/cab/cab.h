// Cab outputs: the commands returned to the host, the panel and the sound array.
#pragma once

#include <cstdint>

namespace corvane {

void formCommands();                                // phase 3: brake and power from the handles and the demands
void reverserAndAux();                              // in the output phase, after the EB update
void writeOutputs(int32_t* panel, int32_t* sound);  // phase 14
void resetOneShotSounds();                          // phase 15

}  // namespace corvane
