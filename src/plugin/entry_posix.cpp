// Load of the shared object: the settings record's start-up and the attach routine run when
// the loader maps the module, before the host can call anything. At unload the record's own
// destructor releases its texts; nothing is written then, but a running recording is closed.
#include "plugin/lifecycle.h"
#include "record/recorder.h"

namespace {

__attribute__((constructor(300))) void onModuleLoad() {
    try {
        corvane::staticStartup();
        corvane::attachModule();
    } catch (...) {
        // Out of memory while reading the INI files: the module runs on what it has.
    }
}

// A host that unloads the module without Dispose: the recording keeps what it has, and the
// writer thread has returned before the module's code goes away.
__attribute__((destructor)) void onModuleUnload() { corvane::record::abandon(); }

}  // namespace
