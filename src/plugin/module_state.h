// All module-wide state at once (defined in module_state.cpp).
#pragma once

namespace corvane {

// Puts every supervision variable, the settings record and the module path back to the state
// of a freshly loaded module, before start-up (all zero). Used by the tests.
void resetModuleState();

}  // namespace corvane
