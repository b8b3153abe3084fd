// Load of the shared object: the settings record's start-up and the attach routine run when
// the loader maps the module, before the host can call anything. At unload nothing is written,
// but a running recording is closed.
#include "plugin/lifecycle.h"
#include "record/recorder.h"

namespace {

__attribute__((constructor(300))) void onModuleLoad() { corvane::startUpAndAttach(); }

// A host that unloads the module without Dispose: the recording keeps what it has, and the
// writer thread has returned before the module's code goes away.
__attribute__((destructor)) void onModuleUnload() { corvane::record::abandon(); }

}  // namespace
