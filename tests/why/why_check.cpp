// Reads every "why:" and "->" line of the event log corvane-sim writes for a script and checks
// each claim it makes against the module's own state records, copied before and after the call
// the line explains: which decision changed, in which call, the numbers compared and the
// relation between them, the target or limit named as governing, and, for what a beacon did,
// that every stored value it changed is said and nothing else. The module's code is linked in;
// its entry points are wrapped so that each call is seen with the records on both sides of it.
// The verdict comes from the records by this file's own reading of them (why_claims.cpp),
// never from the code that wrote the line.
//
//     corvane-why-check SCRIPT...     prints each false line, exits 1 if there is one

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "loaders/module_loader.h"
#include "plugin/entry_points.h"
#include "plugin/sim_hooks.h"
#include "script_source.h"
#include "session.h"
#include "why_claims.h"

using namespace corvane;
using namespace corvane::sim;
using namespace corvane::why;

namespace {

Output* output = nullptr;  // the run's event log, flushed to LOG before each call
std::FILE* log = nullptr;
std::vector<Call> calls;
const ModuleLoader* inner = &linkedLoader;

Snapshot settledNow() {
    CorvaneSimHooks()->settleView();
    return snapshot();
}

// Starts the record of a call: everything the log holds so far came before it.
Call& begin(const char* entry) {
    output->flush();
    std::fflush(log);
    Call c;
    c.entry = entry;
    c.offset = static_cast<size_t>(std::ftell(log));
    c.before = calls.empty() ? snapshot() : calls.back().after;
    calls.push_back(c);
    return calls.back();
}

void end() { calls.back().after = settledNow(); }

#define WHY_WRAP_INT(Name)                    \
    void CORVANE_CALL wrap##Name(int32_t v) { \
        begin(#Name).arg = v;                 \
        ::Name(v);                            \
        end();                                \
    }
WHY_WRAP_INT(HornBlow)
WHY_WRAP_INT(Initialize)
WHY_WRAP_INT(KeyDown)
WHY_WRAP_INT(KeyUp)
WHY_WRAP_INT(SetBrake)
WHY_WRAP_INT(SetPower)
WHY_WRAP_INT(SetReverser)
WHY_WRAP_INT(SetSignal)
#undef WHY_WRAP_INT

#define WHY_WRAP_VOID(Name)          \
    void CORVANE_CALL wrap##Name() { \
        begin(#Name);                \
        ::Name();                    \
        end();                       \
    }
WHY_WRAP_VOID(Load)
WHY_WRAP_VOID(Dispose)
WHY_WRAP_VOID(DoorOpen)
WHY_WRAP_VOID(DoorClose)
#undef WHY_WRAP_VOID

void CORVANE_CALL wrapSetBeaconData(BeaconRecord b) {
    begin("SetBeaconData").beacon = b;
    ::SetBeaconData(b);
    end();
}

void CORVANE_CALL wrapSetVehicleSpec(VehicleSpecRecord s) {
    begin("SetVehicleSpec");
    ::SetVehicleSpec(s);
    end();
}

HandleCommand CORVANE_CALL wrapElapse(VehicleStateRecord state, int32_t* panel, int32_t* sound) {
    Call& c = begin("Elapse");
    c.speed = state.speed;
    c.timeMs = state.time;
    HandleCommand h = ::Elapse(state, panel, sound);
    end();
    return h;
}

Proc findWrapped(void* module, const char* name) {
    struct Named {
        const char* name;
        Proc proc;
    };
    static const Named wrapped[] = {
#define WHY_NAMED(Name) {#Name, reinterpret_cast<Proc>(&wrap##Name)},
        WHY_NAMED(HornBlow) WHY_NAMED(Initialize) WHY_NAMED(KeyDown) WHY_NAMED(KeyUp) WHY_NAMED(SetBrake)
            WHY_NAMED(SetPower) WHY_NAMED(SetReverser) WHY_NAMED(SetSignal) WHY_NAMED(Load) WHY_NAMED(Dispose)
                WHY_NAMED(DoorOpen) WHY_NAMED(DoorClose) WHY_NAMED(SetBeaconData) WHY_NAMED(SetVehicleSpec)
                    WHY_NAMED(Elapse)
#undef WHY_NAMED
    };
    for (const Named& w : wrapped) {
        if (std::strcmp(w.name, name) == 0) return w.proc;
    }
    return inner->find(module, name);
}

const ModuleLoader checkingLoader{"Corvane.so",       linkedLoader.open,        findWrapped,
                                  linkedLoader.close, linkedLoader.stillLoaded, nullptr};

// Runs SCRIPT with --events; the log and the calls are left in LOGTEXT and calls.
bool run(const std::string& script, const std::filesystem::path& moduleFile, std::string& logText) {
    calls.clear();
    log = std::tmpfile();
    if (log == nullptr) return false;
    {
        Output out(log);
        output = &out;
        ScriptSource source;
        std::string error;
        if (!source.open(script, error)) {
            std::fprintf(stderr, "%s: %s\n", script.c_str(), error.c_str());
            return false;
        }
        RunRequest request;
        request.loader = &checkingLoader;
        request.scriptName = script;
        request.source = &source;
        request.module = moduleFile;
        request.report = Report::Events;
        request.printFailures = false;
        request.printWarnings = false;
        const RunResult result = runScript(request, out);
        out.flush();
        if (result.status == exitBadInput || result.status == exitBadModule) {
            std::fprintf(stderr, "%s: %s\n", script.c_str(), result.message.c_str());
        }
        output = nullptr;
    }
    std::fflush(log);
    const long size = std::ftell(log);
    logText.assign(static_cast<size_t>(size), '\0');
    std::rewind(log);
    const size_t got = std::fread(logText.data(), 1, logText.size(), log);
    logText.resize(got);
    std::fclose(log);
    log = nullptr;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: corvane-why-check SCRIPT...\n");
        return 2;
    }
    // The linked module needs a file to stand for it, for its INI path.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "corvane-why-check";
    std::filesystem::create_directories(folder);
    const std::filesystem::path moduleFile = folder / "Corvane.so";
    std::FILE* stand = std::fopen(moduleFile.c_str(), "wb");
    if (stand != nullptr) std::fclose(stand);

    size_t lines = 0, wrong = 0;
    for (int i = 1; i < argc; ++i) {
        std::string text;
        if (!run(argv[i], moduleFile, text)) return 2;
        for (const Verdict& v : checkLog(text, calls)) {
            ++lines;
            if (v.problem.empty()) continue;
            ++wrong;
            std::printf("%s: %s\n    %s\n", argv[i], v.line.c_str(), v.problem.c_str());
        }
    }
    std::printf("%zu explanation lines checked in %d scripts, %zu false\n", lines, argc - 1, wrong);
    return wrong == 0 ? 0 : 1;
}
