#include "sn/sn_state.h"

namespace corvane {

SnState sn;

}  // namespace corvane
