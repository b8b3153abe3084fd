#include "command_line.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "build_identity.h"
#include "host_os.h"
#include "ini_explain.h"
#include "loaders/module_loader.h"
#include "output.h"
#include "report/report_page.h"
#include "script.h"
#include "script_args.h"
#include "script_source.h"
#include "session.h"
#include "sweep.h"

namespace fs = std::filesystem;
using namespace corvane::sim;

namespace {

// What the program is, for someone who started it with a double-click.
constexpr const char* about =
    "corvane-sim: a stand-in for the train simulator. It drives the Corvane.dll beside it from a\n"
    "script of beacons, handle moves, keys and frames, and prints what the simulator would see.\n"
    "It runs in a command prompt: open one in this folder (type cmd in Explorer's address bar)\n"
    "and try\n\n"
    "    .\\corvane-sim.exe --events scenarios\\demo.scn\n"
    "    .\\corvane-sim.exe --explain-ini Corvane.ini\n\n"
    "README.txt and docs\\corvane-sim.md say more.\n\n";

constexpr const char* usage =
    "usage: corvane-sim [OPTIONS] SCRIPT            run a script: its trace on standard output\n"
    "       corvane-sim [OPTIONS] --check SCRIPT...  run many scripts as tests: PASS or FAIL for each\n"
    "       corvane-sim [OPTIONS] --sweep NAME=FROM:TO:STEP SCRIPT  run it for each value of ${NAME}\n"
    "       corvane-sim --explain-ini FILE           what the module makes of an INI file, key by key\n"
    "  --module PATH   the module to load (default: the one built beside corvane-sim)\n"
    "  --events        print a readable event log instead of the trace\n"
    "  --plot FILE     also write an SVG chart of the run over the train position\n"
    "  --report FILE   write the drive report: one HTML page with chart, cab and event log (no trace)\n"
    "  --keep DIR      run in DIR (new or empty) and leave it there afterwards\n"
    "  --check         run every SCRIPT in its own run folder; exit status 1 if one failed\n"
    "  --recursive     a folder SCRIPT stands for its .scn files and those below it, not just its own\n"
    "  --sweep NAME=FROM:TO:STEP  run SCRIPT with ${NAME} at each value; a table, --plot one chart\n"
    "  --set NAME=VALUE  run SCRIPT with ${NAME} at VALUE (one run of a sweep); may be repeated\n"
    "  --explain-ini FILE  explain FILE as the module reads it beside itself: values, warnings, write-back\n"
    "  --strict        warnings fail: a script's are bad lines (exit status 2), an INI file's exit status 1\n"
    "  --version       print corvane-sim's version and the module's GetPluginVersion\n"
    "  --help          print this help\n";

struct Options {
    std::vector<std::string> scripts;
    std::string module;
    std::string plot;
    std::string report;
    std::string keep;
    std::string explainIni;
    bool events = false;
    bool check = false;
    bool strict = false;
    bool version = false;
    bool recursive = false;
    bool sweeping = false;
    SweepRange sweep;
    std::vector<ScriptValue> values;  // --set
};

Options parseOptions(const std::vector<std::string>& args) {
    Options options;
    const size_t argc = args.size();
    for (size_t k = 0; k < argc; ++k) {
        const std::string& arg = args[k];
        auto value = [&](const char* name) -> std::string {
            std::string prefix = std::string(name) + "=";
            if (arg.rfind(prefix, 0) == 0) return arg.substr(prefix.size());
            if (k + 1 >= argc) throw Failure{exitBadInput, std::string(name) + " needs a value\n" + usage};
            return args[++k];
        };
        auto is = [&](const char* name) { return arg == name || arg.rfind(std::string(name) + "=", 0) == 0; };
        if (arg == "--help" || arg == "-h") {
            os::writeText(stdout, usage);
            throw Failure{exitDone, ""};
        } else if (arg == "--events") {
            options.events = true;
        } else if (arg == "--check") {
            options.check = true;
        } else if (arg == "--strict") {
            options.strict = true;
        } else if (arg == "--version") {
            options.version = true;
        } else if (arg == "--recursive") {
            options.recursive = true;
        } else if (is("--module")) {
            options.module = value("--module");
        } else if (is("--plot")) {
            options.plot = value("--plot");
        } else if (is("--report")) {
            options.report = value("--report");
        } else if (is("--explain-ini")) {
            options.explainIni = value("--explain-ini");
        } else if (is("--keep")) {
            options.keep = value("--keep");
        } else if (is("--set")) {
            std::string error;
            if (!parseScriptValue(value("--set"), options.values.emplace_back(), error))
                throw Failure{exitBadInput, error};
        } else if (is("--sweep")) {
            std::string error;
            if (!parseSweep(value("--sweep"), options.sweep, error)) throw Failure{exitBadInput, error};
            options.sweeping = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            throw Failure{exitBadInput, "unknown option " + arg + "\n" + usage};
        } else {
            options.scripts.push_back(arg);
        }
    }
    options.scripts = expandScriptArguments(options.scripts, options.recursive);
    if (options.version) return options;
    if (!options.explainIni.empty()) {
        if (!options.scripts.empty() || options.check || options.sweeping || options.events || !options.plot.empty() ||
            !options.report.empty() || !options.keep.empty()) {
            throw Failure{exitBadInput, std::string("--explain-ini takes a file and no other option\n") + usage};
        }
        return options;
    }
    if (options.scripts.empty()) throw Failure{exitBadInput, std::string("no SCRIPT given\n") + usage};
    if (options.sweeping) {
        if (options.check || options.events || !options.keep.empty()) {
            throw Failure{exitBadInput, std::string("--sweep takes no --check, --events or --keep\n") + usage};
        }
    }
    if (options.check) {
        if (options.events || !options.plot.empty() || !options.report.empty() || !options.keep.empty() ||
            !options.values.empty()) {
            throw Failure{exitBadInput,
                          std::string("--check takes no --events, --plot, --report, --keep or --set\n") + usage};
        }
    } else if (options.scripts.size() > 1) {
        throw Failure{exitBadInput, "only one SCRIPT may be given (" + options.scripts[0] + ", " + options.scripts[1] +
                                        "); use --check to run several\n" + usage};
    }
    return options;
}

// The text of the script at PATH, its lines checked for length on the way; false with the
// reason in ERROR when it cannot be read.
bool readScript(const std::string& path, std::string& text, std::string& error) {
    ScriptSource source;
    if (!source.open(path, error)) return false;
    try {
        for (std::string_view line; source.next(line);) text.append(line).append("\n");
    } catch (const ScriptError& e) {
        error = "line " + std::to_string(e.line) + ": " + e.what();
        return false;
    }
    return true;
}

// TEXT, the script SCRIPTNAME, with the values of --set put in; each must have a place there.
std::string withValues(const Options& options, const std::string& scriptName, std::string text) {
    for (const ScriptValue& v : options.values) {
        if (text.find("${" + v.name + "}") == std::string::npos) {
            throw Failure{exitBadInput,
                          "--set " + v.name + ": the script " + scriptName + " has no ${" + v.name + "} to put it in"};
        }
        text = substitute(text, v.name, v.value);
    }
    return text;
}

fs::path modulePath(const Options& options, const ModuleLoader& loader) {
    std::string path = options.module;
    if (path.empty()) {
        std::string self = os::executablePath();
        if (self.empty()) throw Failure{exitBadModule, "cannot find corvane-sim's own folder; give --module PATH"};
        path = os::textOf(os::pathOf(self).parent_path() / loader.moduleFileName);
    }
    std::error_code ec;
    fs::path module = fs::absolute(os::pathOf(path), ec);
    if (!fs::is_regular_file(module, ec)) throw Failure{exitBadModule, "module not found: " + os::textOf(module)};
    return module;
}

// The message of a failed run as standard error shows it; empty for a run that went through.
std::string describeFailure(const RunResult& result) {
    if (result.message.empty()) return {};
    return result.located ? result.message : "corvane-sim: " + result.message;
}

// Whether A and B name the same file (B need not exist).
bool sameFile(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    if (fs::equivalent(a, b, ec)) return true;
    return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

// Writes a message whole, whatever bytes it holds.
void printError(const std::string& message) {
    std::fflush(stdout);
    os::writeText(stderr, message.empty() || message.back() != '\n' ? message + "\n" : message);
}

int printVersion(const Options& options, const ModuleLoader& loader) {
    os::writeText(stdout, std::string("corvane-sim ") + simVersionBuild() + "\n");
    const fs::path module = modulePath(options, loader);
    std::string error;
    std::optional<int32_t> version = moduleVersion(loader, module, error);
    if (!version) throw Failure{exitBadModule, error};
    const std::string identity = moduleIdentity(module);
    char number[40];
    std::snprintf(number, sizeof number, "0x%08x (%d)", static_cast<unsigned>(*version), *version);
    os::writeText(stdout, "module " + os::textOf(module) + ": " +
                              (identity.empty() ? "no version or build named" : identity) + ", GetPluginVersion " +
                              number + "\n");
    return exitDone;
}

// The file an OPTION (--plot, --report) names as an absolute path, empty without it. It must
// not take the place of what the run reads.
std::string outputPath(const Options& options, const std::string& given, const char* option, const fs::path& module) {
    if (given.empty()) return {};
    std::error_code ec;
    const fs::path path = fs::absolute(os::pathOf(given), ec);
    for (const auto& [read, what] : {std::pair{os::pathOf(options.scripts[0]), "script"}, {module, "module"}}) {
        if (sameFile(path, read))
            throw Failure{exitBadInput, std::string(option) + " " + given + " would overwrite the " + what};
    }
    return os::textOf(path);
}

// What the report says first of a run besides its failed expectations: why it ended early, and
// why it is not a whole drive (a recording with gaps, a script without a frame).
std::string reportNote(const RunResult& result) {
    std::string note = describeFailure(result);
    if (!result.notWhole.empty()) note += (note.empty() ? "" : "; ") + result.notWhole;
    return note;
}

// Writes the drive report of RUNS to PATH (when --report names one); false with ERROR if it
// cannot be written.
bool writeReport(const std::string& path, const std::string& title, const std::vector<ReportRun>& runs,
                 std::string& error) {
    if (path.empty()) return true;
    // A page of frames all alike (a drive that never ends) is written, but not silently.
    for (const ReportRun& r : runs) {
        if (!r.drive->alike.empty())
            std::fprintf(stderr, "%s: warning: %s: %s\n", path.c_str(), r.label.c_str(), r.drive->alike.c_str());
    }
    return writeWholeFile(path, renderReport(title, runs), "report", error);
}

int runOne(const Options& options, const ModuleLoader& loader) {
    const std::string& scriptName = options.scripts[0];
    std::string error, text;
    // The file streamed as it runs; with --set, its text with the values put in.
    std::optional<ScriptSource> source;
    if (options.values.empty()) {
        if (!source.emplace().open(scriptName, error))
            throw Failure{exitBadInput, "cannot read script " + scriptName + ": " + error};
    } else {
        if (!readScript(scriptName, text, error))
            throw Failure{exitBadInput, "cannot read script " + scriptName + ": " + error};
        text = withValues(options, scriptName, std::move(text));
        source.emplace(text);
    }
    const RunRequest request{.loader = &loader,
                             .scriptName = scriptName,
                             .source = &*source,
                             .module = modulePath(options, loader),
                             .report = options.events           ? Report::Events
                                       : options.report.empty() ? Report::Trace
                                                                : Report::Nothing,
                             .plot = !options.plot.empty(),
                             .drive = !options.report.empty(),
                             .keep = options.keep,
                             .strict = options.strict};
    const std::string plotPath = outputPath(options, options.plot, "--plot", request.module);
    const std::string reportPath = outputPath(options, options.report, "--report", request.module);

    Output out(stdout);
    RunResult result = runScript(request, out);
    if (!plotPath.empty() && result.status != exitBadInput && result.status != exitBadModule) {
        std::string title = "Simulated drive: " + os::textOf(os::pathOf(scriptName).filename());
        if (!writeChart(plotPath, result.plot.render(title), error) && result.message.empty()) {
            result.status = exitRunFailed;
            result.message = error;
        }
    }
    if (result.status != exitBadInput && result.status != exitBadModule) {
        const std::string name = os::textOf(os::pathOf(scriptName).filename());
        if (!writeReport(reportPath, "Drive report: " + name, {{name, reportNote(result), &result.drive}}, error) &&
            result.message.empty()) {
            result.status = exitRunFailed;
            result.message = error;
        }
    }
    if (!out.flush() && result.message.empty()) {
        result.status = exitRunFailed;
        // A reader that has gone (| head) has what it wanted: nothing to report.
        if (!out.readerGone()) result.message = "cannot write the output";
    }
    if (!result.message.empty()) printError(describeFailure(result));
    return result.status;
}

// --sweep: the script once for each value, the table, and the runs on one chart.
int sweep(const Options& options, const ModuleLoader& loader) {
    const std::string& scriptName = options.scripts[0];
    const SweepRange& range = options.sweep;
    std::string text, error;
    if (!readScript(scriptName, text, error)) {
        throw Failure{exitBadInput, "cannot read script " + scriptName + ": " + error};
    }
    text = withValues(options, scriptName, text);
    if (text.find("${" + range.name + "}") == std::string::npos) {
        throw Failure{exitBadInput, "--sweep " + range.name + ": the script " + scriptName + " has no ${" + range.name +
                                        "} to put the values in"};
    }
    const fs::path module = modulePath(options, loader);
    const std::string plotPath = outputPath(options, options.plot, "--plot", module);
    const std::string reportPath = outputPath(options, options.report, "--report", module);

    Output none(stdout, 0);  // the runs write no trace
    std::vector<SweepRow> rows;
    for (const std::string& value : sweepValues(range)) {
        const std::string runText = substitute(text, range.name, value);
        ScriptSource source(runText);
        // Warnings once, from the first run: the others repeat them.
        const RunRequest request{.loader = &loader,
                                 .scriptName = scriptName,
                                 .source = &source,
                                 .module = module,
                                 .report = Report::Nothing,
                                 .plot = !plotPath.empty(),
                                 .drive = !reportPath.empty(),
                                 .strict = options.strict,
                                 .printFailures = false,
                                 .printWarnings = rows.empty()};
        RunResult result = runScript(request, none);
        if (result.status == exitBadInput || result.status == exitBadModule) {
            // A bad line or module is bad for every value: nothing to tabulate.
            throw Failure{result.status, describeFailure(result) + " (with " + range.name + "=" + value + ")", true};
        }
        rows.push_back(SweepRow{value, std::move(result)});
    }

    os::writeText(stdout, sweepTable(range.name, rows));
    int status = exitDone;
    for (const SweepRow& row : rows) {
        const std::string with = " (with " + range.name + "=" + row.value + ")";
        if (!row.result.message.empty()) printError(describeFailure(row.result) + with);
        // Every failed expectation where it is, so that the run can be repeated with --set.
        const Diagnostics& d = row.result.diagnostics;
        for (const std::string& failure : d.failures) printError(failure + with);
        if (d.failedExpectations > static_cast<int>(d.failures.size())) {
            printError(scriptName + ": " + std::to_string(d.failedExpectations - d.failures.size()) +
                       " more expectations failed" + with);
        }
        if (row.result.status != exitDone) status = exitRunFailed;
    }
    const std::string title = "Sweep of " + range.name + ": " + os::textOf(os::pathOf(scriptName).filename());
    if (!plotPath.empty()) {
        std::vector<LabelledPlot> runs;
        for (const SweepRow& row : rows) {
            // A run that failed (a drive that never ended) would stretch the chart to where it gave up.
            const Plot* plot = row.result.message.empty() ? &row.result.plot : nullptr;
            runs.push_back({range.name + " = " + row.value, plot, row.result.diagnostics.failedExpectations > 0});
        }
        if (!writeChart(plotPath, renderRuns(title, runs), error)) throw Failure{exitRunFailed, error};
    }
    // The report keeps a failed run too, up to where it gave up, with the reason.
    std::vector<ReportRun> reported;
    for (const SweepRow& row : rows) {
        reported.push_back({range.name + " = " + row.value, reportNote(row.result), &row.result.drive});
    }
    if (!writeReport(reportPath, title, reported, error)) throw Failure{exitRunFailed, error};
    if (std::fflush(stdout) != 0) throw Failure{exitRunFailed, "cannot write the output"};
    return status;
}

// A folder of the system's temporary folder for a while, removed afterwards (also when the
// process is ended by a signal).
class ScratchFolder {
public:
    ScratchFolder() {
        std::string error;
        path_ = os::makeRunFolder(error);
        if (path_.empty()) throw Failure{exitRunFailed, "cannot create a run folder: " + error};
        os::removeOnSignal(path_);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder() {
        std::error_code ec;
        fs::remove_all(os::pathOf(path_), ec);
        os::removeOnSignal({});
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// --explain-ini: the file as the module reads it beside itself.
int explainIniFile(const Options& options, const ModuleLoader& loader) {
    const std::string& path = options.explainIni;
    std::string error;
    if (!isRegularInput(path, error)) throw Failure{exitBadInput, "cannot read " + path + ": " + error};
    std::ifstream in(os::pathOf(path), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.is_open() || in.bad())
        throw Failure{exitBadInput, "cannot read " + path + ": no such file or not readable"};
    // The explanation reads its file more than once (the module's profile functions, the scan
    // for line numbers): it reads a copy of what was read here, once.
    const std::string label = os::textOf(os::pathOf(path).filename());
    const ScratchFolder scratch;
    // An absolute path: the Windows profile functions look for a bare file name in the Windows
    // folder.
    const std::string copy = os::textOf(os::pathOf(scratch.path()) / os::pathOf(label));
    std::ofstream written(os::pathOf(copy), std::ios::binary);
    if (!written.write(bytes.data(), static_cast<std::streamsize>(bytes.size())).flush()) {
        throw Failure{exitRunFailed, "cannot write a copy of " + path + " into " + scratch.path()};
    }
    const fs::path module = loader.moduleFileName;
    std::string out = label + ", read as the module reads its own INI file, the one beside it (" + module.string() +
                      " reads " + fs::path(module).replace_extension(".ini").string() +
                      ").\nAn ATS.INI in the simulator's working folder is read first; a key set here wins.\n"
                      "Dispose writes every key back to this file.\n\n";
    const IniExplanation explanation = explainIni({{label, copy}});
    out += formatExplanation(explanation);
    if (!os::writeText(stdout, out) || std::fflush(stdout) != 0)
        throw Failure{exitRunFailed, "cannot write the output"};
    // With --strict a warning fails the file, as a linter's does.
    return options.strict && explanation.warningCount() > 0 ? exitRunFailed : exitDone;
}

// --check: every script in its own run folder, one verdict line each, then the counts.
int checkAll(const Options& options, const ModuleLoader& loader) {
    const fs::path module = modulePath(options, loader);
    Output none(stdout, 0);  // the runs write no trace
    KeptModule kept(loader);
    int passed = 0, failed = 0, skipped = 0;
    for (const std::string& scriptName : options.scripts) {
        std::string error;
        std::string verdict;
        ScriptSource source;
        if (!source.open(scriptName, error)) {
            verdict = scriptName + ": cannot read the script: " + error;
        } else {
            const RunRequest request{.loader = &loader,
                                     .kept = &kept,
                                     .scriptName = scriptName,
                                     .source = &source,
                                     .module = module,
                                     .report = Report::Nothing,
                                     .strict = options.strict,
                                     .printFailures = false};
            RunResult result = runScript(request, none);
            if (!result.unfilled.empty()) {
                // A sweep script has no run of its own to check: its values come from --sweep.
                ++skipped;
                std::printf("SKIP %s: a sweep of ${%s}: run it with --sweep %s=FROM:TO:STEP\n", scriptName.c_str(),
                            result.unfilled.c_str(), result.unfilled.c_str());
                continue;
            }
            if (!result.message.empty()) {
                verdict = result.located ? result.message : scriptName + ": " + result.message;
            } else if (!result.notWhole.empty()) {
                // Never a PASS for a drive that was not replayed whole.
                verdict = result.notWhole;
            } else if (result.diagnostics.failedExpectations > 0) {
                verdict = result.diagnostics.firstFailure;
            }
        }
        if (verdict.empty()) {
            ++passed;
            os::writeText(stdout, "PASS " + scriptName + "\n");
        } else {
            ++failed;
            os::writeText(stdout, "FAIL " + verdict + "\n");
        }
    }
    os::writeText(stdout, std::to_string(passed) + " passed, " + std::to_string(failed) + " failed" +
                              (skipped > 0 ? ", " + std::to_string(skipped) + " skipped\n" : std::string("\n")));
    if (std::fflush(stdout) != 0) throw Failure{exitRunFailed, "cannot write the output"};
    return failed > 0 ? exitRunFailed : exitDone;
}

// What the command line does, by the first of these whose option it gives; one script's run
// when none.
struct Mode {
    bool (*given)(const Options&);
    int (*run)(const Options&, const ModuleLoader&);
};
constexpr Mode modes[] = {
    {[](const Options& o) { return o.version; }, printVersion},
    {[](const Options& o) { return !o.explainIni.empty(); }, explainIniFile},
    {[](const Options& o) { return o.sweeping; }, sweep},
    {[](const Options& o) { return o.check; }, checkAll},
};

}  // namespace

int corvane::sim::runCommandLine(int argc, char** argv, const ModuleLoader& loader) {
    os::useBinaryOutput();
    // Double-clicked, a console program's window would show the usage and close at once.
    if (argc <= 1 && os::startedInOwnWindow()) {
        os::writeText(stdout, std::string(about) + usage + "\nPress a key to close this window.\n");
        std::fflush(stdout);
        os::waitForKey();
        return exitDone;
    }
    try {
        const Options options = parseOptions(os::arguments(argc, argv));
        for (const Mode& mode : modes) {
            if (mode.given(options)) return mode.run(options, loader);
        }
        return runOne(options, loader);
    } catch (const Failure& f) {
        if (!f.message.empty()) printError(f.located ? f.message : "corvane-sim: " + f.message);
        return f.status;
    } catch (const std::exception& e) {
        printError(std::string("corvane-sim: ") + e.what());
        return exitRunFailed;
    }
}
