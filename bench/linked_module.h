// The supervision code linked into the benchmark, driven through the same table of entry points
// as a loaded copy of the module. Its state is the process's one instance of the module state,
// so there is one linked-in module at a time.
#pragma once

#include <string>

#include "module_host.h"

namespace corvane::bench {

// Puts the linked-in module state back to zero and runs what the platform runs when it maps
// the module file MODULEFILE (start-up, then the attach routine, which reads the INI file
// beside that file), and returns the entry points. Load is the caller's.
const EntryPoints& loadLinkedModule(const std::string& moduleFile);

}  // namespace corvane::bench
