// corvane-sim: the command line, with the platform's own loader.
#include "command_line.h"

int main(int argc, char** argv) { return corvane::sim::runCommandLine(argc, argv, corvane::sim::nativeLoader); }
