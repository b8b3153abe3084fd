#include "ps/ps_state.h"

namespace corvane {

PsState ps;

}  // namespace corvane
