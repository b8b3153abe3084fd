#include "session.h"

#include <exception>
#include <system_error>

#include "host_os.h"
#include "ini_explain.h"
#include "lint.h"
#include "script.h"
#include "setup_files.h"

namespace fs = std::filesystem;

namespace corvane::sim {

namespace {

// The fresh folder a run happens in: entered for the run, left and removed afterwards unless
// the user asked to keep it.
class RunFolder {
public:
    // A folder of its own, or KEEP, or the one the runs of a batch share (emptied when closed).
    RunFolder(const std::string& keep, KeptModule* shared)
        : keep_(!keep.empty()), shared_(shared != nullptr && !shared->off) {
        std::error_code ec;
        if (shared_ && !shared->folder.empty()) {
            path_ = shared->folder;
        } else if (keep_) {
            path_ = fs::absolute(os::pathOf(keep), ec);
            if (fs::exists(path_, ec) && !fs::is_empty(path_, ec)) {
                throw Failure{exitRunFailed, "the --keep folder " + keep + " exists and is not empty"};
            }
            fs::create_directories(path_, ec);
            if (ec) throw Failure{exitRunFailed, "cannot create the folder " + keep + ": " + ec.message()};
        } else {
            std::string error;
            std::string made = os::makeRunFolder(error);
            if (made.empty()) throw Failure{exitRunFailed, "cannot create a run folder: " + error};
            path_ = os::pathOf(made);
            if (shared_) shared->folder = path_;
        }
        os::removeOnSignal(keep_ ? std::string() : os::textOf(path_));
    }
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    void enter() {
        std::error_code ec;
        original_ = fs::current_path(ec);
        fs::current_path(path_, ec);
        if (ec) throw Failure{exitRunFailed, "cannot enter the run folder " + os::textOf(path_) + ": " + ec.message()};
        entered_ = true;
    }

    // Leaves and removes the folder; the module must be unloaded first.
    void close() {
        std::error_code ec;
        if (entered_) fs::current_path(original_, ec);
        entered_ = false;
        if (shared_) {
            // The next run finds it as empty as a new one.
            for (fs::directory_iterator entry(path_, ec), end; !ec && entry != end; entry.increment(ec)) {
                fs::remove_all(entry->path(), ec);
            }
        } else if (!keep_ && !path_.empty()) {
            fs::remove_all(path_, ec);
        }
        path_.clear();
        // A shared folder stays to be removed on a signal until the batch removes it.
        if (!shared_) os::removeOnSignal({});
    }
    ~RunFolder() { close(); }

    const fs::path& path() const { return path_; }

private:
    bool keep_;
    bool shared_;
    bool entered_ = false;
    fs::path path_;
    fs::path original_;
};

// Whether a run may give the module to the run folder as a second name of the same file rather
// than as a copy: a third of the cost of a short run is copying the module. The loader knows a
// library by its file, so this gives a fresh module only if unloading really unloads it; the
// first run that finds the module still loaded afterwards turns this off for the runs after it.
bool linkModule = true;

// MODULE in a fresh run folder under its own name, as a run gets it (the module's start-up
// runs there): a link to the same file where the file system allows it, else a copy.
fs::path copyIntoFolder(const fs::path& module, const RunFolder& folder) {
    std::error_code ec;
    const fs::path copy = folder.path() / module.filename();
    if (linkModule) {
        fs::create_hard_link(module, copy, ec);
        if (!ec) return copy;
        ec.clear();
    }
    fs::copy_file(module, copy, ec);
    if (ec) {
        throw Failure{exitBadModule, "cannot copy module " + os::textOf(module) + " into the run folder " +
                                         os::textOf(folder.path()) + ": " + ec.message()};
    }
    return copy;
}

// Reads every line of the script before anything runs: bad lines, warnings, the Setup lines,
// and what a recording says about its own gaps.
Script checkScript(const RunRequest& request, RunResult& result) {
    Diagnostics& diagnostics = result.diagnostics;
    ScriptReader reader(*request.source);
    ScriptLinter linter(TrainModel{}.powerNotches);
    std::vector<ScriptWarning> warnings;
    try {
        for (Command c; reader.next(c);) {
            linter.check(c, warnings);
            for (const ScriptWarning& w : warnings) {
                if (request.strict)
                    throw Failure{exitBadInput, diagnostics.located(w.line, w.message + " (--strict)"), true};
                diagnostics.warning(w.line, w.message);
            }
            warnings.clear();
        }
    } catch (const ScriptError& e) {
        result.unfilled = e.unfilled;
        throw Failure{exitBadInput, diagnostics.located(e.line, e.what()), true};
    }
    const Script& script = reader.read();
    if (script.gaps.line != 0) {
        const std::string gaps = "incomplete recording: " + script.gaps.describe();
        if (request.strict)
            throw Failure{exitBadInput, diagnostics.located(script.gaps.line, gaps + " (--strict)"), true};
        result.notWhole = diagnostics.located(script.gaps.line, gaps);
        if (request.printFailures) diagnostics.warning(script.gaps.line, gaps);
    } else if (!script.framed) {
        result.notWhole = request.scriptName + (request.source->lineNumber() == 0
                                                    ? ": empty file: there is nothing to replay or check"
                                                    : ": no frame: the script drives nothing, so nothing is checked");
    }
    return script;
}

void run(const RunRequest& request, Output& out, RunResult& result) {
    const Script script = checkScript(request, result);

    std::error_code ec;
    const fs::path& module = request.module;
    RunFolder folder(request.keep, request.kept);
    const fs::path copy = copyIntoFolder(module, folder);
    const fs::path iniPath = fs::path(copy).replace_extension(".ini");
    struct {
        const IniText& text;
        fs::path path;
    } files[] = {{script.moduleIni, iniPath}, {script.atsIni, folder.path() / "ATS.INI"}};
    for (const auto& file : files) {
        if (file.text.used && !writeIniText(file.text, os::textOf(file.path))) {
            throw Failure{exitRunFailed, "cannot write " + os::textOf(file.path)};
        }
    }
    folder.enter();

    // The settings the module will take from the files, read by its own code: the chart's limit
    // bar scale and the systems that name the beacons; the summary's limit too.
    const SettingsRecord loaded = settingsAfterLoad({{"ATS.INI", "./ATS.INI"}, {"", os::textOf(iniPath)}});
    const SystemsOn systems{loaded.PsEnabled != 0, loaded.PEnabled != 0, loaded.SnEnabled == 1, loaded.EBEnabled == 1};
    const RunSettings settings{.loader = request.loader,
                               .kept = request.kept,
                               .modulePath = os::textOf(copy),
                               .moduleSource = os::textOf(module),
                               .iniPath = os::textOf(iniPath),
                               .moduleFile = os::textOf(module.filename()),
                               .report = request.report,
                               .plot = request.plot,
                               .drive = request.drive,
                               .barFullGauge = loaded.BarFullGauge,
                               .barFullNumber = loaded.BarFullNumber,
                               .systems = systems};
    {
        Runner runner(*request.source, settings, out, result.diagnostics);
        try {
            runner.run();
        } catch (const ModuleError& e) {
            result.status = exitBadModule;
            result.message = e.what();
        } catch (const RunError& e) {
            result.status = e.badLine ? exitBadInput : exitRunFailed;
            result.message = result.diagnostics.located(e.line, e.what());
            result.located = true;
        } catch (const ScriptError& e) {
            // The file changed between its check and its run.
            result.status = exitBadInput;
            result.message = result.diagnostics.located(e.line, e.what());
            result.located = true;
        } catch (const OutputClosed&) {
            // Told by the caller, which owns the output.
            result.status = exitRunFailed;
        }
        runner.unload();
        // A kept module is meant to stay loaded.
        const bool kept = request.kept != nullptr && request.kept->holds();
        if (!kept && request.loader->stillLoaded(os::textOf(copy))) linkModule = false;
        result.summary = runner.summary();
        if (request.plot) result.plot = runner.takePlot();
        if (request.drive) result.drive = runner.takeDrive();
    }
    folder.close();
}

}  // namespace

std::optional<int32_t> moduleVersion(const ModuleLoader& loader, const std::filesystem::path& module,
                                     std::string& error) {
    try {
        RunFolder folder({}, nullptr);
        const fs::path copy = copyIntoFolder(module, folder);
        folder.enter();
        LoadedModule loaded(loader);
        loaded.load(os::textOf(copy), os::textOf(module));
        int32_t version = loaded.api().GetPluginVersion();
        loaded.unload();
        return version;
    } catch (const Failure& f) {
        error = f.message;
    } catch (const ModuleError& e) {
        error = e.what();
    }
    return std::nullopt;
}

namespace {

RunResult runOnce(const RunRequest& request, Output& out) {
    RunResult result;
    result.diagnostics.script = request.scriptName;
    result.diagnostics.printFailures = request.printFailures;
    result.diagnostics.strict = request.strict;
    result.diagnostics.printWarnings = request.printWarnings;
    try {
        run(request, out, result);
    } catch (const Failure& f) {
        result.status = f.status;
        result.message = f.message;
        result.located = f.located;
    } catch (const std::exception& e) {
        result.status = exitRunFailed;
        result.message = e.what();
    }
    if (result.status == exitDone && result.diagnostics.failedExpectations > 0) result.status = exitRunFailed;
    return result;
}

}  // namespace

RunResult runScript(const RunRequest& request, Output& out) {
    // Under --strict a warning is a bad line, and a bad line runs nothing. Some warnings are
    // known only when the run reaches them (where a drive ends), so a strict run that writes
    // output runs the script once without output first.
    if (request.strict && (request.report != Report::Nothing || request.plot || request.drive)) {
        RunRequest quiet = request;
        quiet.report = Report::Nothing;
        quiet.plot = false;
        quiet.drive = false;
        quiet.keep.clear();
        quiet.printFailures = false;
        Output none(stdout, 0);
        RunResult first = runOnce(quiet, none);
        if (first.status == exitBadInput) return first;
    }
    return runOnce(request, out);
}

}  // namespace corvane::sim
