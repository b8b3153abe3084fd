// corvane-sim: the stand-in for the host simulator. It loads the module only through its
// exported entry points, in a fresh run folder, and drives it from a scenario script.
//
// Exit status: 0 done; 1 the run could not be carried out (run folder, output, a drive that
// never ends); 2 a bad command line or script; 3 a module that cannot be loaded or lacks an
// entry point.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>

#include "host_os.h"
#include "module_api.h"
#include "output.h"
#include "runner.h"
#include "script.h"
#include "setup_files.h"

namespace fs = std::filesystem;
using namespace corvane::sim;

namespace {

constexpr int exitRunFailed = 1;
constexpr int exitBadInput = 2;
constexpr int exitBadModule = 3;

constexpr const char* usage =
    "usage: corvane-sim [--module PATH] [--events] [--plot FILE.svg] [--keep DIR] SCRIPT\n"
    "  --module PATH   the module to load (default: the one built beside corvane-sim)\n"
    "  --events        print a readable event log instead of the trace\n"
    "  --plot FILE     also write an SVG chart of the run over the train position\n"
    "  --keep DIR      run in DIR (new or empty) and leave it there afterwards\n";

struct Options {
    std::string script;
    std::string module;
    std::string plot;
    std::string keep;
    bool events = false;
};

// A failure that ends the run with an exit status and a message.
struct Failure {
    int status;
    std::string message;
    bool located = false;  // already SCRIPT:LINE: message, printed as it is
};

Options parseOptions(int argc, char** argv) {
    Options options;
    for (int k = 1; k < argc; ++k) {
        std::string arg = argv[k];
        auto value = [&](const char* name) -> std::string {
            std::string prefix = std::string(name) + "=";
            if (arg.rfind(prefix, 0) == 0) return arg.substr(prefix.size());
            if (k + 1 >= argc) throw Failure{exitBadInput, std::string(name) + " needs a value\n" + usage};
            return argv[++k];
        };
        auto is = [&](const char* name) { return arg == name || arg.rfind(std::string(name) + "=", 0) == 0; };
        if (arg == "--help" || arg == "-h") {
            std::fputs(usage, stdout);
            throw Failure{0, ""};
        } else if (arg == "--events") {
            options.events = true;
        } else if (is("--module")) {
            options.module = value("--module");
        } else if (is("--plot")) {
            options.plot = value("--plot");
        } else if (is("--keep")) {
            options.keep = value("--keep");
        } else if (arg.size() > 1 && arg[0] == '-') {
            throw Failure{exitBadInput, "unknown option " + arg + "\n" + usage};
        } else if (options.script.empty()) {
            options.script = arg;
        } else {
            throw Failure{exitBadInput, "only one SCRIPT may be given (" + options.script + ", " + arg + ")\n" + usage};
        }
    }
    if (options.script.empty()) throw Failure{exitBadInput, std::string("no SCRIPT given\n") + usage};
    return options;
}

std::string readScript(const std::string& path) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) throw Failure{exitBadInput, "cannot read script " + path + ": it is a folder"};
    std::ifstream file(path, std::ios::binary);
    if (!file) throw Failure{exitBadInput, "cannot read script " + path + ": no such file or not readable"};
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

std::string defaultModulePath() {
    std::string self = os::executablePath();
    if (self.empty()) throw Failure{exitBadModule, "cannot find corvane-sim's own folder; give --module PATH"};
    return (fs::path(self).parent_path() / os::defaultModuleName()).string();
}

// The fresh folder a run happens in: entered for the run, left and removed afterwards unless
// the user asked to keep it.
class RunFolder {
public:
    explicit RunFolder(const std::string& keep) : keep_(!keep.empty()) {
        std::error_code ec;
        if (keep_) {
            path_ = fs::absolute(keep, ec);
            if (fs::exists(path_, ec) && !fs::is_empty(path_, ec)) {
                throw Failure{exitRunFailed, "the --keep folder " + keep + " exists and is not empty"};
            }
            fs::create_directories(path_, ec);
            if (ec) throw Failure{exitRunFailed, "cannot create the folder " + keep + ": " + ec.message()};
        } else {
            std::string error;
            std::string made = os::makeRunFolder(error);
            if (made.empty()) throw Failure{exitRunFailed, "cannot create a run folder: " + error};
            path_ = made;
        }
    }
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    void enter() {
        std::error_code ec;
        original_ = fs::current_path(ec);
        fs::current_path(path_, ec);
        if (ec) throw Failure{exitRunFailed, "cannot enter the run folder " + path_.string() + ": " + ec.message()};
        entered_ = true;
    }

    // Leaves and removes the folder; the module must be unloaded first.
    void close() {
        std::error_code ec;
        if (entered_) fs::current_path(original_, ec);
        entered_ = false;
        if (!keep_ && !path_.empty()) fs::remove_all(path_, ec);
        path_.clear();
    }
    ~RunFolder() { close(); }

    const fs::path& path() const { return path_; }

private:
    bool keep_;
    bool entered_ = false;
    fs::path path_;
    fs::path original_;
};

int run(int argc, char** argv) {
    Options options = parseOptions(argc, argv);
    const std::string text = readScript(options.script);
    Script script;
    try {
        script = parseScript(text);
    } catch (const ScriptError& e) {
        throw Failure{exitBadInput, options.script + ":" + std::to_string(e.line) + ": " + e.what(), true};
    }

    std::error_code ec;
    const fs::path module = fs::absolute(options.module.empty() ? defaultModulePath() : options.module, ec);
    if (!fs::is_regular_file(module, ec)) throw Failure{exitBadModule, "module not found: " + module.string()};
    const std::string plotPath = options.plot.empty() ? std::string() : fs::absolute(options.plot, ec).string();

    RunFolder folder(options.keep);
    const fs::path copy = folder.path() / module.filename();
    fs::copy_file(module, copy, ec);
    if (ec) {
        throw Failure{exitBadModule, "cannot copy module " + module.string() + " into the run folder " +
                                         folder.path().string() + ": " + ec.message()};
    }
    const fs::path iniPath = fs::path(copy).replace_extension(".ini");
    struct {
        const IniText& text;
        fs::path path;
    } files[] = {{script.moduleIni, iniPath}, {script.atsIni, folder.path() / "ATS.INI"}};
    for (const auto& file : files) {
        if (file.text.used && !writeIniText(file.text, file.path.string())) {
            throw Failure{exitRunFailed, "cannot write " + file.path.string()};
        }
    }
    folder.enter();

    Output out(stdout);
    RunSettings settings{copy.string(), module.string(), iniPath.string(), options.events, !plotPath.empty()};
    std::optional<Failure> failure;
    {
        Runner runner(script, settings, out);
        try {
            runner.run();
        } catch (const ModuleError& e) {
            failure = Failure{exitBadModule, e.what()};
        } catch (const RunError& e) {
            failure = Failure{exitRunFailed, options.script + ":" + std::to_string(e.line) + ": " + e.what(), true};
        }
        runner.unload();
        if (!plotPath.empty()) {
            BarScale scale = barScale(script);
            std::string title = "Simulated drive: " + fs::path(options.script).filename().string();
            std::string error;
            if (!runner.plot().write(plotPath, title, scale.fullGauge, scale.fullNumber, error) && !failure) {
                failure = Failure{exitRunFailed, error};
            }
        }
    }
    folder.close();
    if (!out.flush() && !failure) failure = Failure{exitRunFailed, "cannot write the output"};
    if (failure) throw *failure;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    os::useBinaryOutput();
    try {
        return run(argc, argv);
    } catch (const Failure& f) {
        std::fflush(stdout);
        if (!f.message.empty()) {
            std::string message = f.message;
            if (message.back() != '\n') message += '\n';
            if (!f.located) message = "corvane-sim: " + message;
            std::fputs(message.c_str(), stderr);
        }
        return f.status;
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "corvane-sim: %s\n", e.what());
        return exitRunFailed;
    }
}
