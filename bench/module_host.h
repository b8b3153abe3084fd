// A minimal host for measuring the module: a private copy of the built module with an INI file
// of its own, loaded through a module loader (the platform's, or the module's code linked in),
// and a driver that calls the entry points through the pointers the loader hands out, as the
// host simulator does.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "loaders/module_loader.h"
#include "plugin/entry_points.h"

namespace corvane::bench {

// The entry points a measurement drives.
using EntryPoints = EntryPointTable;

// The INI text that switches every system on, with the status flags mirrored to the panel and
// the West variants selectable by beacon.
extern const char* const everySystemIni;

// A copy of the module in a fresh folder of its own (with Corvane.ini beside it when INITEXT
// is not empty), loaded by LOADER. Copies loaded by the platform's loader each have their own
// module state, so several can be measured side by side in one process; the linked-in module
// is one at a time. The folder goes when the instance does.
class ModuleCopy {
public:
    ModuleCopy(const sim::ModuleLoader& loader, const std::string& modulePath, const std::string& iniText);
    ~ModuleCopy();
    ModuleCopy(const ModuleCopy&) = delete;
    ModuleCopy& operator=(const ModuleCopy&) = delete;

    bool loaded() const { return handle_ != nullptr; }
    const std::string& error() const { return error_; }
    const EntryPoints& entries() const { return entries_; }
    const std::string& folder() const { return folder_; }
    // The copy's file.
    const std::string& file() const { return file_; }

    // Leaves the copy mapped until the process ends (its folder still goes). Callgrind writes
    // its counts at the end of the process and reads the module's source lines from the copy's
    // debug information then: lines of a copy already unloaded would all count 0.
    void stayLoaded() { stayLoaded_ = true; }

private:
    const sim::ModuleLoader& loader_;
    std::string folder_;
    std::string file_;
    void* handle_ = nullptr;
    bool stayLoaded_ = false;
    std::string error_;
    EntryPoints entries_{};
};

// The host's side of the frames: the clock, the panel and sound arrays it owns, and the
// record it passes by value.
struct Host {
    const EntryPoints* entries = nullptr;
    int32_t nowMs = 0;
    std::array<int32_t, hostArraySize> panel{};
    std::array<int32_t, hostArraySize> sound{};

    // One frame STEPMS after the last one, at SPEEDKMH.
    HandleCommand frame(int32_t stepMs, float speedKmh);
    // COUNT frames, each STEPMS apart.
    void frames(int count, int32_t stepMs, float speedKmh);
    void beacon(int32_t type, int32_t signal, float distance, int32_t optional);
};

// The vehicle the measurements drive: eight service notches, the emergency notch 9, Sn alarms
// confirmed from notch 6.
constexpr VehicleSpecRecord benchVehicle{8, 0, 6, 0, 0};
constexpr int32_t benchEmergencyNotch = 9;

// Load (once per module copy) is the caller's; this starts a run the way the host does:
// vehicle, Initialize, handles released, doors closed, reverser forward, then a standing frame
// at time 0.
void startRun(Host& host);

// Starts a run and drives it into the heaviest frame the module has: every system supervising
// a moving train with every Ps target set (long and stop targets of both sets, the creep zone,
// both fixed limits, all eight speed-limit slots), the P stop target and all ten P limit slots,
// inside a P zone where Sn keeps working, and no brake applied. Ends at armedSpeedKmh; from
// there the train may run armedRunM metres before the first target expires.
void armWorstCase(Host& host);
constexpr float armedSpeedKmh = 12.0f;  // slow enough for the creep zone and the fixed limits
constexpr double armedRunM = 60.0;

}  // namespace corvane::bench
