// The module explained by a copy of its own code run beside it, call for call. The 32-bit
// Windows DLL keeps exactly the sixteen exports and offers no view of its decisions; a host
// that must explain it links the module's code in as well (linked.cpp) and calls both with
// the same arguments in the same order. What the host sees is the module's: every output the
// module gives is compared with the copy's (the commands, every panel and sound element,
// GetPluginVersion, the INI file Dispose writes), and the view is the copy's for as long as all
// of them agree. At the first difference the copy is dropped and the difference named (call,
// frame, time, the output and both values); a module of another build than the program's own
// is never explained.
//
// The copy reads what the module reads: it is attached to the module's own file, so that it
// finds the same INI file (and ./ATS.INI), and it never records (its own file is left unknown,
// so that it has no records folder). At Dispose each writes the file in turn: the module first;
// the files are then put back as they were for the copy, whose result is compared with the
// module's, and the module's is what stays.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "build_identity.h"
#include "corvane_build.h"
#include "host_os.h"
#include "module_loader.h"
#include "plugin/entry_points.h"
#include "plugin/lifecycle.h"
#include "plugin/sim_hooks.h"
#include "recording_gaps.h"
#include "settings/settings_record.h"

namespace corvane::sim {

namespace {

// A file the module may write at Dispose, as it stood.
struct FileBytes {
    std::string path;
    bool exists = false;
    std::string bytes;
};

FileBytes readFile(const std::string& path) {
    FileBytes file;
    file.path = path;
    std::ifstream in(os::pathOf(path), std::ios::binary);
    file.exists = in.is_open();
    if (file.exists) file.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return file;
}

void restore(const FileBytes& file) {
    std::error_code ec;
    if (!file.exists) {
        std::filesystem::remove(os::pathOf(file.path), ec);
        return;
    }
    std::ofstream(os::pathOf(file.path), std::ios::binary | std::ios::trunc) << file.bytes;
}

// The module, its copy, and where the run has come to.
struct Pair {
    void* module = nullptr;
    void* copy = nullptr;
    EntryPointTable moduleApi;
    EntryPointTable copyApi;
    SimHooks hooks{};  // what the host gets: the copy's view, the module's recorder
    std::string name;  // the module's file name, for the messages
    uint64_t calls = 0;
    uint64_t frames = 0;
    int32_t timeMs = 0;
    const char* call = "";
    std::string lost;  // why the copy's view does not stand for the module; empty while it does
};

const ModuleLoader* own = nullptr;  // the loader of the module itself
Pair* pair = nullptr;               // the one pair loaded: the linked copy is one per process

// The module's file as the copy names its own kind: the INI file beside it is the same file.
std::string copyFile(const std::string& path) {
    std::filesystem::path file = os::pathOf(path);
    const std::string extension = std::filesystem::path(linkedLoader.moduleFileName).extension().string();
    std::string given = file.extension().string();
    for (char& c : given) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (given != extension) file.replace_extension(extension);
    return os::textOf(file);
}

// Records the first difference: what differed and where.
void differ(Pair& p, const std::string& what, const std::string& fromModule, const std::string& fromCopy) {
    std::string where = "call " + withThousands(static_cast<int64_t>(p.calls)) + " (" + p.call;
    const bool frame = std::strcmp(p.call, "Elapse") == 0;
    if (p.frames == 0) {
        where += ", before the first frame";
    } else {
        where += std::string(frame ? ", frame " : ", after frame ") + withThousands(static_cast<int64_t>(p.frames)) +
                 " at t=" + std::to_string(p.timeMs) + " ms";
    }
    p.lost = p.name + " and corvane-sim's own copy of the module differ at " + where + "): " + what + " is " +
             fromModule + " from " + p.name + ", " + fromCopy + " from the copy";
}

Pair& begin(const char* call) {
    Pair& p = *pair;
    ++p.calls;
    p.call = call;
    return p;
}

// A call with nothing to compare: its effects show in the outputs of the calls after it.
template <auto Slot, typename... Args>
void both(const char* call, Args... args) {
    Pair& p = begin(call);
    (p.moduleApi.*Slot)(args...);
    if (p.lost.empty()) (p.copyApi.*Slot)(args...);
}

void CORVANE_CALL load() { both<&EntryPointTable::Load>("Load"); }
void CORVANE_CALL doorClose() { both<&EntryPointTable::DoorClose>("DoorClose"); }
void CORVANE_CALL doorOpen() { both<&EntryPointTable::DoorOpen>("DoorOpen"); }
void CORVANE_CALL hornBlow(int32_t horn) { both<&EntryPointTable::HornBlow>("HornBlow", horn); }
void CORVANE_CALL initialize(int32_t mode) { both<&EntryPointTable::Initialize>("Initialize", mode); }
void CORVANE_CALL keyDown(int32_t key) { both<&EntryPointTable::KeyDown>("KeyDown", key); }
void CORVANE_CALL keyUp(int32_t key) { both<&EntryPointTable::KeyUp>("KeyUp", key); }
void CORVANE_CALL setBeaconData(BeaconRecord beacon) { both<&EntryPointTable::SetBeaconData>("SetBeaconData", beacon); }
void CORVANE_CALL setBrake(int32_t notch) { both<&EntryPointTable::SetBrake>("SetBrake", notch); }
void CORVANE_CALL setPower(int32_t notch) { both<&EntryPointTable::SetPower>("SetPower", notch); }
void CORVANE_CALL setReverser(int32_t position) { both<&EntryPointTable::SetReverser>("SetReverser", position); }
void CORVANE_CALL setSignal(int32_t aspect) { both<&EntryPointTable::SetSignal>("SetSignal", aspect); }
void CORVANE_CALL setVehicleSpec(VehicleSpecRecord spec) {
    both<&EntryPointTable::SetVehicleSpec>("SetVehicleSpec", spec);
}

int32_t CORVANE_CALL getPluginVersion() {
    Pair& p = begin("GetPluginVersion");
    const int32_t version = p.moduleApi.GetPluginVersion();
    if (!p.lost.empty()) return version;
    const int32_t copy = p.copyApi.GetPluginVersion();
    if (copy != version) differ(p, "the version", std::to_string(version), std::to_string(copy));
    return version;
}

constexpr struct {
    const char* name;
    int32_t HandleCommand::*field;
} commandFields[] = {{"the brake command", &HandleCommand::brake},
                     {"the power command", &HandleCommand::power},
                     {"the reverser command", &HandleCommand::reverser},
                     {"the aux command", &HandleCommand::auxCommand}};

void compareArray(Pair& p, const char* name, const int32_t* module, const int32_t* copy) {
    for (int i = 0; i < hostArraySize && p.lost.empty(); ++i) {
        if (module[i] != copy[i]) {
            differ(p, std::string(name) + " " + std::to_string(i), std::to_string(module[i]), std::to_string(copy[i]));
        }
    }
}

HandleCommand CORVANE_CALL elapse(VehicleStateRecord state, int32_t* panel, int32_t* sound) {
    Pair& p = begin("Elapse");
    ++p.frames;
    p.timeMs = state.time;
    if (!p.lost.empty()) return p.moduleApi.Elapse(state, panel, sound);
    // The copy gets the host's arrays as the module got them.
    int32_t copyPanel[hostArraySize], copySound[hostArraySize];
    std::memcpy(copyPanel, panel, sizeof copyPanel);
    std::memcpy(copySound, sound, sizeof copySound);
    const HandleCommand command = p.moduleApi.Elapse(state, panel, sound);
    const HandleCommand copy = p.copyApi.Elapse(state, copyPanel, copySound);
    for (const auto& field : commandFields) {
        if (p.lost.empty() && command.*field.field != copy.*field.field) {
            differ(p, field.name, std::to_string(command.*field.field), std::to_string(copy.*field.field));
        }
    }
    compareArray(p, "panel", panel, copyPanel);
    compareArray(p, "sound", sound, copySound);
    return command;
}

// The line of FILE from offset START, quoted and cut to a length a message can hold.
std::string quotedLine(const FileBytes& file, size_t start) {
    if (!file.exists) return "no file";
    if (start >= file.bytes.size()) return "the end of the file";
    size_t end = file.bytes.find('\n', start);
    std::string text = file.bytes.substr(start, (end == std::string::npos ? file.bytes.size() : end) - start);
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (text.size() > 60) text = text.substr(0, 57) + "...";
    return "'" + text + "'";
}

// The first line at which the file the copy wrote differs from the module's.
void compareWritten(Pair& p, const FileBytes& module, const FileBytes& copy) {
    size_t line = 1, at = 0;
    while (at < module.bytes.size() && at < copy.bytes.size() && module.bytes[at] == copy.bytes[at]) {
        if (module.bytes[at] == '\n') ++line;
        ++at;
    }
    const size_t newline = at == 0 ? std::string::npos : module.bytes.rfind('\n', at - 1);
    const size_t lineStart = newline == std::string::npos ? 0 : newline + 1;
    const std::string name = os::textOf(os::pathOf(module.path).filename());
    differ(p, "line " + std::to_string(line) + " of the " + name + " written at Dispose", quotedLine(module, lineStart),
           quotedLine(copy, lineStart));
}

void CORVANE_CALL dispose() {
    Pair& p = begin("Dispose");
    if (!p.lost.empty()) {
        p.moduleApi.Dispose();
        return;
    }
    // The files the copy read, which Dispose may write: the INI file beside the module and the
    // one it read last (./ATS.INI when there is none beside it).
    std::vector<FileBytes> before;
    for (const char* path : {static_cast<const char*>(modulePath), static_cast<const char*>(settings.lastPath)}) {
        if (path[0] != '\0' && (before.empty() || before[0].path != path)) before.push_back(readFile(path));
    }
    p.moduleApi.Dispose();
    std::vector<FileBytes> written;
    for (const FileBytes& file : before) {
        written.push_back(readFile(file.path));
        restore(file);
    }
    p.copyApi.Dispose();
    for (const FileBytes& file : written) {
        const FileBytes copy = readFile(file.path);
        if (file.exists == copy.exists && file.bytes == copy.bytes) continue;
        if (p.lost.empty()) compareWritten(p, file, copy);
        restore(file);  // the module's file stays
    }
}

template <typename Fn>
Proc untyped(Fn* function) {
    return reinterpret_cast<Proc>(function);
}

const SimHooks* hooksOfPair() { return &pair->hooks; }

Proc wrapper(const char* name) {
    static const struct {
        const char* name;
        Proc function;
    } wrappers[] = {{"Dispose", untyped(&dispose)},
                    {"DoorClose", untyped(&doorClose)},
                    {"DoorOpen", untyped(&doorOpen)},
                    {"Elapse", untyped(&elapse)},
                    {"GetPluginVersion", untyped(&getPluginVersion)},
                    {"HornBlow", untyped(&hornBlow)},
                    {"Initialize", untyped(&initialize)},
                    {"KeyDown", untyped(&keyDown)},
                    {"KeyUp", untyped(&keyUp)},
                    {"Load", untyped(&load)},
                    {"SetBeaconData", untyped(&setBeaconData)},
                    {"SetBrake", untyped(&setBrake)},
                    {"SetPower", untyped(&setPower)},
                    {"SetReverser", untyped(&setReverser)},
                    {"SetSignal", untyped(&setSignal)},
                    {"SetVehicleSpec", untyped(&setVehicleSpec)}};
    for (const auto& w : wrappers) {
        if (std::strcmp(w.name, name) == 0) return w.function;
    }
    return nullptr;
}

// Whether HOOKS reaches as far as MEMBER and has it set.
template <typename Member>
bool offers(const SimHooks* hooks, Member SimHooks::*member, size_t offset) {
    return hooks != nullptr && hooks->size >= offset + sizeof(hooks->*member) && hooks->*member != nullptr;
}

// Loads the copy beside the module, unless the module is another build.
void openCopy(Pair& p, const std::string& path) {
    const std::string identity = moduleIdentity(os::pathOf(path));
    if (identity != CORVANE_IDENTITY) {
        p.lost = p.name + (identity.empty() ? " names no build" : " is " + identity) +
                 ", not the build whose copy corvane-sim carries (" CORVANE_IDENTITY ")";
        return;
    }
    std::string error;
    p.copy = linkedLoader.open(copyFile(path), error);
    if (p.copy == nullptr) {
        p.lost = "corvane-sim's own copy of the module could not be loaded: " + error;
        return;
    }
    moduleOwnFile[0] = '\0';  // no records folder: the copy never records
    lookUpEntryPoints(p.copyApi, [&p](const char* name) { return linkedLoader.find(p.copy, name); });
    using HooksExport = const SimHooks* (*)();
    const SimHooks* copyHooks = reinterpret_cast<HooksExport>(linkedLoader.find(p.copy, "CorvaneSimHooks"))();
    p.hooks.view = copyHooks->view;
    p.hooks.settleView = copyHooks->settleView;
}

void* openPair(const std::string& path, std::string& error) {
    if (pair != nullptr) {
        error = "a module is already loaded in lock-step with corvane-sim's own copy";
        return nullptr;
    }
    auto p = std::make_unique<Pair>();
    p->module = own->open(path, error);
    if (p->module == nullptr) return nullptr;
    p->name = os::textOf(os::pathOf(path).filename());
    lookUpEntryPoints(p->moduleApi, [&p](const char* name) { return own->find(p->module, name); });
    p->hooks.size = sizeof(SimHooks);
    using HooksExport = const SimHooks* (*)();
    if (auto hooks = reinterpret_cast<HooksExport>(own->find(p->module, "CorvaneSimHooks"))) {
        // The module's flight recorder catches up between calls as without the copy.
        const SimHooks* moduleHooks = hooks();
        if (offers(moduleHooks, &SimHooks::waitForRecorder, offsetof(SimHooks, waitForRecorder))) {
            p->hooks.waitForRecorder = moduleHooks->waitForRecorder;
        }
    }
    openCopy(*p, path);
    pair = p.release();
    return pair;
}

// The module's exports that it has, each calling module and copy; the hooks give the copy's
// view. Kept from run to run they are not (no unloading and loading again).
Proc findExport(void* module, const char* name) {
    if (module != pair || module == nullptr) return nullptr;
    if (std::strcmp(name, "CorvaneSimHooks") == 0) return untyped(&hooksOfPair);
    return own->find(pair->module, name) != nullptr ? wrapper(name) : nullptr;
}

void closePair(void* module) {
    if (module != pair || module == nullptr) return;
    own->close(pair->module);
    if (pair->copy != nullptr) linkedLoader.close(pair->copy);
    delete pair;
    pair = nullptr;
}

bool stillLoaded(const std::string& path) { return own->stillLoaded(path); }

const char* viewLost(void* module) { return module == pair && module != nullptr ? pair->lost.c_str() : ""; }

}  // namespace

const ModuleLoader& lockStepLoader(const ModuleLoader& module) {
    static ModuleLoader loader{};
    own = &module;
    loader = ModuleLoader{module.moduleFileName, openPair, findExport, closePair, stillLoaded, nullptr, viewLost};
    return loader;
}

}  // namespace corvane::sim
