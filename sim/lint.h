// Warnings about a script that parses but probably does not do what its author meant: driving
// without a `vehicle` line, notches and keys the vehicle or the module does not have, a beacon
// placed where the train never passes, time running backwards, a number that becomes infinity
// in single precision. The run goes on; --strict makes them bad lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "script.h"

namespace corvane::sim {

struct ScriptWarning {
    int line;
    std::string message;
};

// What can be seen in the script alone, in script order. What depends on where a drive ends
// (a frame time after a drive, a beacon placed behind the train) the runner warns about.
// POWERNOTCHES is the train's number of power notches until a `train` line sets it.
std::vector<ScriptWarning> lintScript(const Script& script, int32_t powerNotches);

// The plug-in keys the module acts on.
constexpr int lowestModuleKey = 0;
constexpr int highestModuleKey = 4;

}  // namespace corvane::sim
