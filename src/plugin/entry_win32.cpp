// The loader's notifications: start-up and attach once, when the module is attached to the
// host's process. At detach by a host that frees the module without Dispose, a running
// recording is finished and closed, so the module unloads as it does with the recorder off;
// at the end of the process the system has already ended the writer thread.
#include <windows.h>

#include "plugin/lifecycle.h"
#include "record/recorder.h"

namespace corvane::platform {
extern HMODULE moduleHandle;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID);

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        corvane::platform::moduleHandle = instance;
        corvane::startUpAndAttach();
    }
    if (reason == DLL_PROCESS_DETACH && reserved == nullptr) corvane::record::abandonAtUnload();
    return TRUE;
}
