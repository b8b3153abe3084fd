// Speed sweeps: one script run for each value of a variable (--sweep NAME=FROM:TO:STEP), the
// value put wherever the script says ${NAME}, and what each run came to in one table.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "session.h"

namespace corvane::sim {

struct SweepRange {
    std::string name;
    double from = 0.0, to = 0.0, step = 0.0;
};

// The most runs one sweep makes: a mistyped STEP should not start a night's work.
constexpr size_t maxSweepRuns = 1000;

// Reads NAME=FROM:TO:STEP; false with ERROR when it is not that.
bool parseSweep(std::string_view text, SweepRange& range, std::string& error);

// One value given on the command line (--set NAME=VALUE): one run of a sweep, alone.
struct ScriptValue {
    std::string name, value;
};

// Reads NAME=VALUE; false with ERROR when it is not that.
bool parseScriptValue(std::string_view text, ScriptValue& value, std::string& error);

// FROM, FROM + STEP, ... up to TO, each as the script gets it (shortest text, "92.5").
std::vector<std::string> sweepValues(const SweepRange& range);

// TEXT with every ${NAME} replaced by VALUE.
std::string substitute(std::string_view text, const std::string& name, const std::string& value);

// One row of the table: the value and what its run came to.
struct SweepRow {
    std::string value;
    RunResult result;
};

// The table: a head line and one line per run.
std::string sweepTable(const std::string& name, const std::vector<SweepRow>& rows);

}  // namespace corvane::sim
