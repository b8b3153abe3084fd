// Warnings about a script that parses but probably does not do what its author meant: driving
// without a `vehicle` line, notches and keys the vehicle or the module does not have, a beacon
// placed where the train never passes, time running backwards, a number that becomes infinity
// in single precision. The run goes on; --strict makes them bad lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "script.h"

namespace corvane::sim {

struct ScriptWarning {
    int line;
    std::string message;
};

// What can be seen in the script alone, command by command in script order. What depends on
// where a drive ends (a frame time after a drive, a beacon placed behind the train) the runner
// warns about.
class ScriptLinter {
public:
    // POWERNOTCHES is the train's number of power notches until a `train` line sets it.
    explicit ScriptLinter(int32_t powerNotches) : powerNotches_(powerNotches) {}
    // The warnings about C, the next command, into WARNINGS.
    void check(const Command& c, std::vector<ScriptWarning>& warnings);

private:
    int32_t powerNotches_;
    std::optional<int32_t> brakeNotches_;  // from `vehicle`
    // The last frame time, known unless no frame came yet or a drive came since.
    bool timeKnown_ = false;
    int64_t lastTimeMs_ = 0;
    bool warnedNoVehicle_ = false;
};

// The plug-in keys the module acts on.
constexpr int lowestModuleKey = 0;
constexpr int highestModuleKey = 4;

}  // namespace corvane::sim
