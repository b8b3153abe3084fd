// Placeholder until the panel and sound tables land: the output phase forms the reverser and
// fourth command only.
#include "cab/cab.h"
#include "eb/eb.h"

namespace corvane {

void writeOutputs(int32_t*, int32_t*) {
    ebUpdate();
    reverserAndAux();
}

void resetOneShotSounds() {}

}  // namespace corvane
