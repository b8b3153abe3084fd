// The loader's notifications: start-up and attach once, when the module is attached to the
// host's process. At detach the record's own destructor releases its texts; nothing is written.
#include <windows.h>

#include "plugin/lifecycle.h"

namespace corvane::platform {
extern HMODULE moduleHandle;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID);

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    try {
        if (reason == DLL_PROCESS_ATTACH) {
            corvane::platform::moduleHandle = instance;
            corvane::staticStartup();
            corvane::attachModule();
        }
    } catch (...) {
        // Out of memory while reading the INI files: the module runs on what it has.
    }
    return TRUE;
}
