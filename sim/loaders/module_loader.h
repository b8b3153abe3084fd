// The one way the hosts in this tree (corvane-sim, the benchmark, the tests) reach a module: a
// table of functions per way of loading it, picked when a program is linked.
//
//   nativeLoader  the platform's own loader: dlopen on POSIX (native_posix.cpp), LoadLibrary
//                 on Windows (native_win32.cpp)
//   pe32Loader    the 32-bit Windows DLL on 32-bit x86 Linux, through a PE32 loader of our own
//                 (pe32/, in corvane-sim-pe32 only)
//   linkedLoader  the module's code linked into the program (linked.cpp), for programs that
//                 cannot load a library (static 32-bit builds) or want the supervision state
//                 in reach (the benchmark's floor kernel)
//   lockStepLoader(loader)
//                 a module loaded by LOADER, run in lock-step with the module's code linked
//                 into the program (lockstep.cpp): the module's outputs, explained by the
//                 copy's view for as long as the two agree (the Windows corvane-sim.exe and
//                 corvane-sim-pe32, for the 32-bit DLL that has no view)
//
// A host asks a loaded module for its exports by name. An export a module may lack is asked
// for the same way and comes back null when the module does not have it; the loaders that do
// not map a real library (pe32, linked) answer only for the names they know.
#pragma once

#include <stdexcept>
#include <string>

namespace corvane::sim {

// An untyped function pointer; callers cast it to the export's real type.
using Proc = void (*)();

// A module that cannot be loaded, lacks an entry point or breaks the calling convention
// (exit status 3).
struct ModuleError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct ModuleLoader {
    // The module file built for this loader, as corvane-sim looks for it beside itself.
    const char* moduleFileName;
    // Loads the module at PATH (its start-up and attach routines run) and returns a handle for
    // the other calls; null, with ERROR filled, when it cannot be loaded.
    void* (*open)(const std::string& path, std::string& error);
    // The export NAME of the loaded MODULE, or null if it has none of that name.
    Proc (*find)(void* module, const char* name);
    // Unloads a module that open loaded.
    void (*close)(void* module);
    // Whether the module file at PATH is still loaded in this process after close (a library
    // the platform keeps mapped).
    bool (*stillLoaded)(const std::string& path);
    // Puts the writable memory of the loaded MODULE back as open left it (after its start-up
    // and attach routines ran), for running it again without unloading it; false when this
    // loader cannot (the module must then be closed and opened again). Null: never can.
    bool (*rewind)(void* module);
    // Why the view of the loaded MODULE does not stand for it, when the view is that of a copy
    // run in lock-step with it (lockStepLoader): the module is another build, or the two gave
    // different outputs (where, and which). Empty while the view stands. Null: the view, if
    // any, is the module's own.
    const char* (*viewLost)(void* module) = nullptr;
};

extern const ModuleLoader nativeLoader;
extern const ModuleLoader pe32Loader;
extern const ModuleLoader linkedLoader;
// The lock-step loader over MODULE (one per program: the linked copy is one per process).
const ModuleLoader& lockStepLoader(const ModuleLoader& module);

}  // namespace corvane::sim
