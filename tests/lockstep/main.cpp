// corvane-sim-lockstep: corvane-sim with the Linux module run in lock-step with the module's
// code linked in, as the Windows corvane-sim.exe runs the DLL (sim/loaders/lockstep.cpp), so
// that the suite holds its explanations to the native module's.
//
//   [CORVANE_TEST_PERTURB=OUTPUT:T] corvane-sim-lockstep ARGUMENTS...
//
// CORVANE_TEST_PERTURB makes the module answer other than its copy: OUTPUT (panelN, soundN, brake, power,
// reverser, aux, version or ini) is one more than the module's own in the first call that gives
// it at or after T ms of the host's clock (ini: one more line in the INI file Dispose writes),
// so that the comparison is seen to report the difference.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "command_line.h"
#include "plugin/entry_points.h"

namespace corvane::sim {

namespace {

struct Perturbation {
    std::string output;  // as given: "panel5", "brake", "version", "ini"
    int index = -1;      // of a panel or sound element
    int32_t fromMs = 0;
    int32_t timeMs = 0;  // of the last frame
    std::string iniPath;
    bool done = false;
    EntryPointTable real;
    // Once: the first call of its kind at or after fromMs.
    bool due() {
        const bool now = !done && timeMs >= fromMs;
        done = done || now;
        return now;
    }
} perturbation;

HandleCommand CORVANE_CALL elapse(VehicleStateRecord state, int32_t* panel, int32_t* sound) {
    Perturbation& p = perturbation;
    HandleCommand command = p.real.Elapse(state, panel, sound);
    p.timeMs = state.time;
    if (p.output == "version" || p.output == "ini" || !p.due()) return command;
    constexpr struct {
        const char* name;
        int32_t HandleCommand::*field;
    } fields[] = {{"brake", &HandleCommand::brake},
                  {"power", &HandleCommand::power},
                  {"reverser", &HandleCommand::reverser},
                  {"aux", &HandleCommand::auxCommand}};
    for (const auto& f : fields) {
        if (p.output == f.name) ++(command.*f.field);
    }
    if (p.output.starts_with("panel")) ++panel[p.index];
    if (p.output.starts_with("sound")) ++sound[p.index];
    return command;
}

int32_t CORVANE_CALL version() {
    const int32_t real = perturbation.real.GetPluginVersion();
    return perturbation.output == "version" && perturbation.due() ? real + 1 : real;
}

void CORVANE_CALL dispose() {
    perturbation.real.Dispose();
    if (perturbation.output == "ini" && perturbation.due())
        std::ofstream(perturbation.iniPath, std::ios::app) << "x=1\n";
}

void* open(const std::string& path, std::string& error) {
    void* module = nativeLoader.open(path, error);
    if (module != nullptr) {
        lookUpEntryPoints(perturbation.real, [module](const char* name) { return nativeLoader.find(module, name); });
        perturbation.iniPath = std::filesystem::path(path).replace_extension(".ini").string();
        perturbation.timeMs = 0;
        perturbation.done = false;
    }
    return module;
}

Proc find(void* module, const char* name) {
    if (std::strcmp(name, "Elapse") == 0) return reinterpret_cast<Proc>(&elapse);
    if (std::strcmp(name, "GetPluginVersion") == 0) return reinterpret_cast<Proc>(&version);
    if (std::strcmp(name, "Dispose") == 0) return reinterpret_cast<Proc>(&dispose);
    return nativeLoader.find(module, name);
}

const ModuleLoader perturbingLoader{nativeLoader.moduleFileName, open,   find, nativeLoader.close,
                                    nativeLoader.stillLoaded,    nullptr};

}  // namespace

}  // namespace corvane::sim

int main(int argc, char** argv) {
    using namespace corvane::sim;
    const char* spec = std::getenv("CORVANE_TEST_PERTURB");
    if (spec == nullptr || *spec == '\0') return runCommandLine(argc, argv, lockStepLoader(nativeLoader));
    Perturbation& p = perturbation;
    const char* colon = std::strchr(spec, ':');
    p.output.assign(spec, colon == nullptr ? std::strlen(spec) : static_cast<size_t>(colon - spec));
    p.fromMs = colon == nullptr ? 0 : std::atoi(colon + 1);
    if (p.output.starts_with("panel") || p.output.starts_with("sound")) p.index = std::atoi(p.output.c_str() + 5);
    return runCommandLine(argc, argv, lockStepLoader(perturbingLoader));
}
