// Placeholder until the EB device lands.
#include "eb/eb.h"
#include "eb/eb_state.h"

namespace corvane {

EbState eb;

void ebUpdate() {}

}  // namespace corvane
