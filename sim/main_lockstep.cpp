// corvane-sim on Windows: the command line, with the platform's loader for the module file run
// in lock-step with the module's code linked in, whose view explains it (the 32-bit DLL offers
// none of its own).
#include "command_line.h"

int main(int argc, char** argv) {
    return corvane::sim::runCommandLine(argc, argv, corvane::sim::lockStepLoader(corvane::sim::nativeLoader));
}
