// The loader's notifications: start-up and attach once, when the module is attached to the
// host's process. Nothing is done at detach: the module holds no memory or file of its own.
#include <windows.h>

#include "plugin/lifecycle.h"

namespace corvane::platform {
extern HMODULE moduleHandle;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID);

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        corvane::platform::moduleHandle = instance;
        corvane::staticStartup();
        corvane::attachModule();
    }
    return TRUE;
}
