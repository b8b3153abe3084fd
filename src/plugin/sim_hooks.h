// What corvane-sim may reach beyond the sixteen entry points the host calls, through one extra
// export. The 32-bit Windows DLL users install never has it (it keeps exactly the sixteen
// exports); the Linux module, the 64-bit Windows DLL and the programs that link the module's
// code in do. A host that finds no such export works without it.
#pragma once

#include <cstdint>

namespace corvane {

struct ModuleView;

struct SimHooks {
    std::uint32_t size;           // sizeof(SimHooks): a reader built against another version checks it
    const ModuleView* (*view)();  // the read-only view of the module's decisions (plugin/module_view.h)
    // Returns once the flight recorder's ring has room for the records of the next call (at once
    // when no recording runs). The host's frames never wait; a simulator, which is not real time,
    // calls this between calls so that its recordings lose nothing however fast it drives.
    void (*waitForRecorder)();
    // Works out the values the frame leaves to be worked out on demand (each target's own
    // patterns while every target lies ahead: the governing speeds need only the lowest of them),
    // exactly as they would stand had the frame worked them out. Call it before reading the view;
    // the module's decisions are the same whether or not it is called.
    void (*settleView)();
    // What unloading the module runs, and what loading it runs (start-up, then attach: the INI
    // files are read). Together they let a simulator that runs many scripts keep one module
    // loaded: unloading, then the module's memory put back as loading left it, then loading
    // again, leave the module as a fresh load in the same folder does. The module keeps all its
    // state in its own memory for this.
    void (*unloading)();
    void (*loadingAgain)();
};

}  // namespace corvane

#if defined(CORVANE_LINKED_COPY)
// The module's code linked into a host (sim/loaders/linked.cpp): an ordinary function of the
// program, on every platform, the 32-bit Windows one included.
#define CORVANE_SIM_HOOKS_EXPORT extern "C"
#elif defined(_WIN64)
#define CORVANE_SIM_HOOKS_EXPORT extern "C" __declspec(dllexport)
#elif !defined(_WIN32)
#define CORVANE_SIM_HOOKS_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// Exported by name "CorvaneSimHooks", except from the 32-bit Windows DLL.
#ifdef CORVANE_SIM_HOOKS_EXPORT
CORVANE_SIM_HOOKS_EXPORT const corvane::SimHooks* CorvaneSimHooks();
#endif
