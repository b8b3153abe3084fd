#include "eb/eb_state.h"

namespace corvane {

EbState eb;

}  // namespace corvane
