// corvane-sim-pe32: corvane-sim's command line, with the PE32 loader for the 32-bit Windows DLL,
// run in lock-step with the module's code linked in, whose view explains it.
#include "command_line.h"

int main(int argc, char** argv) {
    return corvane::sim::runCommandLine(argc, argv, corvane::sim::lockStepLoader(corvane::sim::pe32Loader));
}
