// One run of one script, from its text to its exit status: the fresh run folder with the module
// copy and the INI files, the runner, the chart, and the folder removed afterwards. A single
// run, every script of --check and every value of a sweep go through here.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "diagnostics.h"
#include "output.h"
#include "plot.h"
#include "runner.h"
#include "script_source.h"

namespace corvane::sim {

// Exit statuses.
constexpr int exitDone = 0;
constexpr int exitRunFailed = 1;  // also: an expectation failed
constexpr int exitBadInput = 2;
constexpr int exitBadModule = 3;

// A failure that ends a run, or the command line, with an exit status and a message.
struct Failure {
    int status;
    std::string message;
    bool located = false;  // already SCRIPT:LINE: message, or whole
};

struct RunRequest {
    // How the program loads a module.
    const ModuleLoader* loader = nullptr;
    // A module kept loaded from run to run, and the run folder they share (--check), or null.
    KeptModule* kept = nullptr;
    std::string scriptName;          // as the user named it, for messages
    ScriptSource* source = nullptr;  // the script, read twice: checked whole, then run
    std::filesystem::path module;    // absolute, an existing file
    Report report = Report::Trace;
    bool plot = false;          // collect the chart into RunResult::plot
    bool drive = false;         // keep the run for the drive report in RunResult::drive
    std::string keep{};         // the folder to run in and leave, or empty for a fresh one
    bool strict = false;        // warnings are bad lines
    bool printFailures = true;  // failed expectations to standard error as they come
    bool printWarnings = true;
};

struct RunResult {
    int status = exitDone;
    // Why the run failed, whole: "SCRIPT:LINE: ..." when LOCATED, else a message without the
    // script's name. Empty when the run went through (failed expectations are in diagnostics).
    std::string message;
    bool located = false;
    // Why a run that went through did not replay a whole drive, which --check fails: the gaps a
    // recording says it has ("SCRIPT:LINE: incomplete recording: 12,479 calls lost", also a
    // warning), or a script without a frame ("SCRIPT: no frame: ..."). Empty otherwise.
    std::string notWhole;
    // The NAME of a ${NAME} the script holds where a number belongs (a sweep script run without
    // a value for it, a bad line); empty otherwise.
    std::string unfilled;
    Diagnostics diagnostics;
    RunSummary summary;
    Plot plot;
    DriveData drive;
};

// Runs the script; writes the trace or event log to OUT, warnings to standard error. Never
// throws for a bad script or module.
RunResult runScript(const RunRequest& request, Output& out);

// What GetPluginVersion of MODULE returns, the module loaded by LOADER from a copy in a fresh
// run folder; none, with ERROR, if it cannot be loaded.
std::optional<int32_t> moduleVersion(const ModuleLoader& loader, const std::filesystem::path& module,
                                     std::string& error);

}  // namespace corvane::sim
