// corvane-sim's command line: the stand-in for the host simulator. It reaches the module only
// through its exported entry points, loaded by the program's module loader in a fresh run
// folder, and drives it from a scenario script.
//
// Exit status: 0 done; 1 the run could not be carried out (run folder, output, a drive that
// never ends) or an expectation failed; 2 a bad command line or script; 3 a module that cannot
// be loaded or lacks an entry point.
#pragma once

#include "loaders/module_loader.h"

namespace corvane::sim {

// Runs the command line ARGV and returns the exit status; the module is loaded by LOADER.
int runCommandLine(int argc, char** argv, const ModuleLoader& loader);

}  // namespace corvane::sim
