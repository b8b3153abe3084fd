#include "module_host.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace corvane::bench {

const char* const everySystemIni =
    "[DATA]\n"
    "SnEnabled=1\n"
    "PEnabled=1\n"
    "PsEnabled=1\n"
    "EBEnabled=1\n"
    "ATCdisplay=1\n"
    "West=2\n";

namespace {

std::string makeFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/corvane-bench-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return {};
    return pattern;
}

}  // namespace

ModuleCopy::ModuleCopy(const sim::ModuleLoader& loader, const std::string& modulePath, const std::string& iniText)
    : loader_(loader) {
    folder_ = makeFolder();
    if (folder_.empty()) {
        error_ = "cannot create a folder for the module copy";
        return;
    }
    // The module reads the INI file named after its own file, so the copy keeps the name.
    const std::filesystem::path source(modulePath);
    const std::filesystem::path copy = std::filesystem::path(folder_) / source.filename();
    std::error_code failed;
    std::filesystem::copy_file(source, copy, failed);
    if (failed) {
        error_ = "cannot copy " + modulePath + ": " + failed.message();
        return;
    }
    if (!iniText.empty()) {
        std::filesystem::path ini = copy;
        ini.replace_extension(".ini");
        std::ofstream(ini, std::ios::binary) << iniText;
    }
    file_ = copy.string();
    handle_ = loader_.open(file_, error_);
    if (handle_ == nullptr) return;
    const char* missing = lookUpEntryPoints(entries_, [this](const char* name) { return loader_.find(handle_, name); });
    if (missing != nullptr) {
        error_ = std::string("the module has no entry point ") + missing;
        loader_.close(handle_);
        handle_ = nullptr;
    }
}

ModuleCopy::~ModuleCopy() {
    // Dispose is left to the caller: it only writes the INI file, and the folder goes.
    if (handle_ != nullptr && !stayLoaded_) loader_.close(handle_);
    if (!folder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
}

HandleCommand Host::frame(int32_t stepMs, float speedKmh) {
    nowMs += stepMs;
    VehicleStateRecord state{};
    state.speed = speedKmh;
    state.time = nowMs;
    return entries->Elapse(state, panel.data(), sound.data());
}

void Host::frames(int count, int32_t stepMs, float speedKmh) {
    for (int k = 0; k < count; ++k) frame(stepMs, speedKmh);
}

void Host::beacon(int32_t type, int32_t signal, float distance, int32_t optional) {
    entries->SetBeaconData(BeaconRecord{type, signal, distance, optional});
}

void startRun(Host& host) {
    const EntryPoints& e = *host.entries;
    e.SetVehicleSpec(benchVehicle);
    e.Initialize(0);
    e.SetBrake(0);
    e.SetPower(0);
    e.SetReverser(1);
    e.DoorClose();
    // Every run starts its clock from 0 (a standing frame takes the module's there too): a
    // clock kept across runs would overflow after about 2^31 / 16 frames of benchmark.
    host.nowMs = 0;
    host.frame(0, 0.0f);
}

void armWorstCase(Host& host) {
    startRun(host);
    constexpr int32_t stepMs = 100;
    constexpr float approachKmh = 36.0f;  // 1 m per frame
    host.frames(5, stepMs, approachKmh);  // moving: most beacons count only then

    // Ps speed-limit slots 1 to 8, each from a code-90 coil followed by the slot beacon of its
    // group (types 15 to 18). They come before any P state: types 17 and 18 also release P
    // slots while P is active.
    constexpr int32_t slotKmh[8] = {40, 45, 50, 55, 60, 65, 70, 75};
    for (int slot = 0; slot < 8; ++slot) {
        host.beacon(70, 1, 0.0f, 90);
        host.beacon(15 + slot / 2, 0, 0.0f, slotKmh[slot]);
    }

    // Long targets: set A from a stop-pattern coil with no code before it, set B from a long
    // target coil after code 95. A frame then makes the Ps pattern active, which pairs need.
    host.beacon(70, 0, 0.0f, 80);
    host.beacon(70, 1, 0.0f, 95);
    host.beacon(11, 0, 0.0f, 0);
    host.frame(stepMs, approachKmh);

    // Stop targets from type-12 pairs 10 m apart: set B after code 95, then set A. Each
    // window is left to close before the next pair.
    host.beacon(70, 1, 0.0f, 95);
    host.beacon(12, 0, 0.0f, 0);
    host.frames(10, stepMs, approachKmh);
    host.beacon(12, 0, 0.0f, 0);
    host.frames(25, stepMs, approachKmh);
    host.beacon(12, 0, 0.0f, 0);
    host.frames(10, stepMs, approachKmh);
    host.beacon(12, 0, 0.0f, 0);
    host.frames(25, stepMs, approachKmh);

    // The P stop target from a stop transponder, which also opens a P zone holding Sn; slow
    // down for the 15 km/h creep zone.
    host.beacon(3, 0, 900.0f, 0);
    host.frames(2, stepMs, armedSpeedKmh);

    // The creep zone (type 1 at stop: no Sn stop inside the zone), then the zone becomes one in
    // which Sn works, with dual P slots and the West variant on.
    host.beacon(1, 0, 0.0f, 0);
    host.beacon(25, 0, 900.0f, 2);
    host.beacon(25, 0, 0.0f, 3);
    host.beacon(25, 0, 0.0f, 5);

    // All ten P limit slots: optional = metres ahead * 1000 + km/h.
    for (int32_t type = 6; type <= 10; ++type) {
        host.beacon(type, 0, 0.0f, 700045);
        host.beacon(type, 0, 0.0f, 750055);
    }

    // Fixed limit A (30 km/h: code 90 more than 3 m after code 108) and fixed limit B
    // (25 km/h: code 85 less than 3 m after code 108).
    host.beacon(14, 0, 0.0f, 108);
    host.frames(13, stepMs, armedSpeedKmh);  // 4.3 m
    host.beacon(70, 1, 0.0f, 90);
    host.beacon(14, 0, 0.0f, 108);
    host.frames(4, stepMs, armedSpeedKmh);  // 1.3 m
    host.beacon(70, 1, 0.0f, 85);

    host.entries->HornBlow(0);  // the EB deadline starts afresh
    host.frame(stepMs, armedSpeedKmh);
}

}  // namespace corvane::bench
