// A host that does what corvane-sim's scripts cannot: it loads the module, frees it and loads it
// again, and calls Load again without reloading it, as a simulator does when the driver reloads
// the train. Each drive is a few hundred frames; the first puts the reverser forward and power
// on, a drive after Load again leaves the handles as the module has them.
//
//   reload-host again MODULE        Load, drive, Dispose, Load again, drive, Dispose
//   reload-host free MODULE         Load, drive, free without Dispose; PsMaxspeed=80 in the INI
//                                   file beside the module; load, Load, drive, Dispose
//   reload-host moved MODULE DIR    Load after changing the working folder to DIR, drive, Dispose
//   reload-host overflow MODULE     Load, drive, 100,000 presses of key 3 (KeyDown and KeyUp) in
//                                   one go, far faster than the recorder writes, free without
//                                   Dispose
//   reload-host endless MODULE      Load, then drive on until the process is killed
//
// Prints the limit bar (panel 19) after each drive, and whether the module was still loaded
// after a free. Exit status 0, or 1 with a message when the module cannot be loaded.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "loaders/module_loader.h"
#include "plugin/entry_points.h"

using namespace corvane;

namespace {

struct Module {
    void* library = nullptr;
    EntryPointTable api;
};

bool open(Module& m, const std::string& path) {
    std::string error;
    m.library = sim::nativeLoader.open(path, error);
    if (m.library == nullptr) {
        std::fprintf(stderr, "cannot load %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    const char* missing =
        lookUpEntryPoints(m.api, [&](const char* name) { return sim::nativeLoader.find(m.library, name); });
    if (missing != nullptr) std::fprintf(stderr, "%s has no %s\n", path.c_str(), missing);
    return missing == nullptr;
}

int32_t panel[256];
int32_t sound[256];

void drive(const EntryPointTable& api, int32_t& timeMs, bool handles = true) {
    api.SetVehicleSpec(VehicleSpecRecord{8, 0, 3, 0, 0});
    api.Initialize(0);
    if (handles) {
        api.SetReverser(1);
        api.SetPower(2);
    }
    for (int i = 0; i < 300; ++i, timeMs += 20) {
        api.Elapse(VehicleStateRecord{{0, 0}, static_cast<float>(i) * 0.2f, timeMs, {}}, panel, sound);
    }
    std::printf("panel19 %d\n", static_cast<int>(panel[19]));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: reload-host again|free|moved|overflow|endless MODULE [DIR]\n");
        return 2;
    }
    const std::string mode = argv[1];
    const std::string path = argv[2];
    Module m;
    if (!open(m, path)) return 1;
    int32_t timeMs = 1000;
    if (mode == "moved" && argc > 3) std::filesystem::current_path(argv[3]);
    m.api.Load();
    drive(m.api, timeMs);
    if (mode == "again") {
        m.api.Dispose();
        m.api.Load();
        drive(m.api, timeMs, false);
    } else if (mode == "endless") {
        for (;;) drive(m.api, timeMs, false);
    } else if (mode == "overflow") {
        for (int i = 0; i < 100000; ++i) {
            m.api.KeyDown(3);
            m.api.KeyUp(3);
        }
        sim::nativeLoader.close(m.library);
        return 0;
    } else if (mode == "free") {
        sim::nativeLoader.close(m.library);
        std::printf("still loaded %s\n", sim::nativeLoader.stillLoaded(path) ? "yes" : "no");
        std::filesystem::path ini = path;
        ini.replace_extension(".ini");
        std::string text;
        {
            std::ifstream in(ini);
            for (std::string line; std::getline(in, line);) text += line.starts_with("PsMaxspeed=") ? "" : line + "\n";
        }
        std::ofstream(ini) << text << "PsMaxspeed=80\n";
        if (!open(m, path)) return 1;
        m.api.Load();
        drive(m.api, timeMs);
    }
    m.api.Dispose();
    sim::nativeLoader.close(m.library);
    return 0;
}
