// The flight recorder's rotation of a crowded records folder: a recording started and stopped
// (Load and Dispose with Record=1, as the writer thread does them) in a folder that holds 5,000
// old recordings, which the rotation brings down to the newest twenty in one listing. The
// folder is filled again, untimed, before each run.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "record/recorder.h"
#include "record/writer.h"
#include "settings/settings_record.h"

namespace {

void fillFolder(const std::string& folder, int count) {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    for (int i = 0; i < count; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "/Corvane-2020%02d%02d-%06d.scn", 1 + i / 28 % 12, 1 + i % 28, i);
        std::ofstream(folder + name) << "load\n";
    }
}

void rotation_5000_old_recordings(benchmark::State& state) {
    char pattern[] = "/tmp/corvane-bench-XXXXXX";
    const std::string root = mkdtemp(pattern);
    const std::string folder = root + "/Corvane-records";
    corvane::SettingsRecord defaults;
    corvane::SettingValue values[corvane::readableSettingCount];
    corvane::copyReadableSettings(defaults, values);
    const corvane::record::StartOptions options{folder.c_str(), corvane::record::defaultMaxFileBytes,
                                                corvane::record::defaultKeptRecordings, false};
    for (auto _ : state) {
        state.PauseTiming();
        fillFolder(folder, 5000);
        state.ResumeTiming();
        corvane::record::start(options, values, values, defaults.unusable);
        corvane::record::stop();
    }
    std::filesystem::remove_all(root);
}
BENCHMARK(rotation_5000_old_recordings)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
