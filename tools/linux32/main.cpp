// corvane-sim-linked: corvane-sim's command line, with the module's code linked in.
#include "command_line.h"

int main(int argc, char** argv) { return corvane::sim::runCommandLine(argc, argv, corvane::sim::linkedLoader); }
