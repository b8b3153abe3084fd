// The cost of one frame, measured through the module's exported Elapse as the host calls it:
//   defaults_standing: the module with its built-in settings (Ps only), train standing;
//   worst_case_moving: every system on, a moving train, every Ps and P target and slot set;
//   floor: a function with Elapse's signature that does nothing but return the command,
//          called the same way: the cost of the call itself;
//   defaults_recording, worst_case_recording: the first two with the flight recorder on
//          (Record=1). Its writer thread empties the ring every 10 ms, far slower than frames
//          follow each other here, so these cases pause (untimed) every recordingBatch frames
//          to let it: the frames measured record, rather than drop into a full ring.
// After the runs it prints ns per frame and the ratio of each case to the floor.
//
//   corvane-bench [--module PATH] [benchmark options]
//   corvane-bench [--module PATH] --count-frames N [--case worst|defaults|floor|worst-recording|defaults-recording]
// The second form runs N frames of one case without timing them, for instruction counting
// under callgrind (tools/callgrind-frame.sh): only corvane_bench_counted_frames is counted.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "module_host.h"

using corvane::HandleCommand;
using corvane::VehicleStateRecord;
using namespace corvane::bench;

namespace {

// 60 frames per second, as the host renders.
constexpr int32_t frameStepMs = 16;
// Frames between two re-armings of the worst case: the train covers less than armedRunM
// metres in them, so every target stays ahead (or around) it.
constexpr int framesPerArming = 1024;
static_assert(framesPerArming * frameStepMs / 3600.0 * armedSpeedKmh < armedRunM);
// Frames between two pauses of a recording case, and the pause: well within the ring's 8192
// records, and longer than the writer's 10 ms sleep.
constexpr int recordingBatch = 4096;
constexpr useconds_t recordingPauseUs = 25000;

HandleCommand floorCommand{0, 0, 1, 0};

extern "C" __attribute__((noinline)) HandleCommand floorElapse(VehicleStateRecord, int32_t*, int32_t*) {
    return floorCommand;
}

// One case: where its Elapse comes from, how a run starts, and the speed it runs at.
struct Case {
    Host host;
    void (*arm)(Host&) = nullptr;
    bool rearm = false;  // arm again every framesPerArming frames (a moving train)
    float speedKmh = 0.0f;
    bool recording = false;  // pause every recordingBatch frames for the writer
};

void standStill(Host& host) { startRun(host); }

std::string modulePath = CORVANE_MODULE_PATH;
std::unique_ptr<ModuleCopy> defaultsModule;
std::unique_ptr<ModuleCopy> everySystemModule;
std::unique_ptr<ModuleCopy> defaultsRecordingModule;
std::unique_ptr<ModuleCopy> everySystemRecordingModule;
EntryPoints floorEntries{};
Case defaultsCase;
Case worstCase;
Case floorCase;
Case defaultsRecordingCase;
Case worstRecordingCase;

bool prepare() {
    defaultsModule = std::make_unique<ModuleCopy>(modulePath, "");
    everySystemModule = std::make_unique<ModuleCopy>(modulePath, everySystemIni);
    defaultsRecordingModule = std::make_unique<ModuleCopy>(modulePath, "[DATA]\nRecord=1\n");
    everySystemRecordingModule = std::make_unique<ModuleCopy>(modulePath, std::string(everySystemIni) + "Record=1\n");
    for (const ModuleCopy* m : {defaultsModule.get(), everySystemModule.get(), defaultsRecordingModule.get(),
                                everySystemRecordingModule.get()}) {
        if (!m->loaded()) {
            std::fprintf(stderr, "corvane-bench: %s\n", m->error().c_str());
            return false;
        }
        m->entries().Load();
    }
    defaultsCase.host.entries = &defaultsModule->entries();
    defaultsCase.arm = standStill;
    worstCase.host.entries = &everySystemModule->entries();
    worstCase.arm = armWorstCase;
    worstCase.rearm = true;
    worstCase.speedKmh = armedSpeedKmh;
    // The floor drives the defaults module for set-up; only its Elapse is replaced.
    floorEntries = defaultsModule->entries();
    floorEntries.Elapse = floorElapse;
    floorCase.host.entries = &floorEntries;
    floorCase.arm = standStill;
    defaultsRecordingCase = defaultsCase;
    defaultsRecordingCase.host.entries = &defaultsRecordingModule->entries();
    defaultsRecordingCase.recording = true;
    worstRecordingCase = worstCase;
    worstRecordingCase.host.entries = &everySystemRecordingModule->entries();
    worstRecordingCase.recording = true;
    return true;
}

// The measured loop, shared by every case: one host frame per iteration. A moving case is
// armed again outside the timing every framesPerArming frames.
void runFrames(benchmark::State& state, Case& c) {
    c.arm(c.host);
    HandleCommand (*elapse)(VehicleStateRecord, int32_t*, int32_t*) = c.host.entries->Elapse;
    benchmark::DoNotOptimize(elapse);  // the floor is called through an opaque pointer too
    VehicleStateRecord record{};
    record.speed = c.speedKmh;
    int untilArming = framesPerArming;
    int untilPause = recordingBatch;
    for (auto _ : state) {
        if (c.recording && --untilPause == 0) {
            state.PauseTiming();
            usleep(recordingPauseUs);
            state.ResumeTiming();
            untilPause = recordingBatch;
        }
        if (--untilArming == 0) {
            if (c.rearm) {
                state.PauseTiming();
                c.arm(c.host);
                state.ResumeTiming();
            }
            untilArming = framesPerArming;
        }
        c.host.nowMs += frameStepMs;
        record.time = c.host.nowMs;
        HandleCommand command = elapse(record, c.host.panel.data(), c.host.sound.data());
        benchmark::DoNotOptimize(command);
    }
    state.SetItemsProcessed(state.iterations());
}

void defaultsStanding(benchmark::State& state) { runFrames(state, defaultsCase); }
void worstCaseMoving(benchmark::State& state) { runFrames(state, worstCase); }
void floorCall(benchmark::State& state) { runFrames(state, floorCase); }
void defaultsRecording(benchmark::State& state) { runFrames(state, defaultsRecordingCase); }
void worstCaseRecording(benchmark::State& state) { runFrames(state, worstRecordingCase); }

// The console report, keeping each case's time per frame for the summary.
class Reporter : public benchmark::ConsoleReporter {
public:
    Reporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        // With repetitions the median stands for the case, else the (last) run.
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const std::string& name = run.run_name.function_name;
            if (run.run_type == Run::RT_Iteration && medianSeen.count(name) != 0) continue;
            if (run.run_type != Run::RT_Iteration && !median) continue;
            if (median) medianSeen.insert(name);
            nsPerFrame[name] = run.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> nsPerFrame;
    std::set<std::string> medianSeen;
};

void printSummary(const std::map<std::string, double>& ns) {
    auto floor = ns.find("floor");
    if (floor == ns.end() || floor->second <= 0.0) return;
    std::printf("\nns per frame (ratio to the floor):\n");
    for (const char* name :
         {"defaults_standing", "worst_case_moving", "floor", "defaults_recording", "worst_case_recording"}) {
        auto it = ns.find(name);
        if (it == ns.end()) continue;
        std::printf("  %-18s %9.1f ns  %6.1fx\n", name, it->second, it->second / floor->second);
    }
}

// Instruction counting: N frames of one case, re-armed as in the benchmark. Only this
// function is counted (callgrind --toggle-collect), set-up and arming are not.
extern "C" __attribute__((noinline)) void corvane_bench_counted_frames(Case* c, int count) {
    VehicleStateRecord record{};
    record.speed = c->speedKmh;
    for (int k = 0; k < count; ++k) {
        c->host.nowMs += frameStepMs;
        record.time = c->host.nowMs;
        HandleCommand command = c->host.entries->Elapse(record, c->host.panel.data(), c->host.sound.data());
        benchmark::DoNotOptimize(command);
    }
}

int countFrames(Case& c, long frames) {
    c.arm(c.host);
    long sincePause = 0;
    while (frames > 0) {
        const int batch = frames < framesPerArming ? static_cast<int>(frames) : framesPerArming;
        corvane_bench_counted_frames(&c, batch);
        frames -= batch;
        sincePause += batch;
        if (c.rearm && frames > 0) c.arm(c.host);
        if (c.recording && sincePause >= recordingBatch) {
            usleep(recordingPauseUs);
            sincePause = 0;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    long countedFrames = 0;
    std::string countedCase = "worst";
    std::vector<char*> rest;
    for (int k = 0; k < argc; ++k) {
        const bool hasValue = k + 1 < argc;
        if (std::strcmp(argv[k], "--module") == 0 && hasValue) {
            modulePath = argv[++k];
        } else if (std::strcmp(argv[k], "--count-frames") == 0 && hasValue) {
            countedFrames = std::strtol(argv[++k], nullptr, 10);
        } else if (std::strcmp(argv[k], "--case") == 0 && hasValue) {
            countedCase = argv[++k];
        } else {
            rest.push_back(argv[k]);
        }
    }
    if (!prepare()) return 1;

    if (countedFrames > 0) {
        if (countedCase == "worst") return countFrames(worstCase, countedFrames);
        if (countedCase == "floor") return countFrames(floorCase, countedFrames);
        if (countedCase == "defaults") return countFrames(defaultsCase, countedFrames);
        if (countedCase == "worst-recording") return countFrames(worstRecordingCase, countedFrames);
        if (countedCase == "defaults-recording") return countFrames(defaultsRecordingCase, countedFrames);
        std::fprintf(stderr,
                     "corvane-bench: unknown case %s (worst, defaults, floor, worst-recording or defaults-recording)\n",
                     countedCase.c_str());
        return 2;
    }

    // On a shared machine the fastest repetition is the steadiest figure; it is shown beside
    // the mean and the median when --benchmark_repetitions is given.
    auto fastest = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };
    benchmark::RegisterBenchmark("defaults_standing", defaultsStanding)->ComputeStatistics("min", fastest);
    benchmark::RegisterBenchmark("worst_case_moving", worstCaseMoving)->ComputeStatistics("min", fastest);
    benchmark::RegisterBenchmark("floor", floorCall)->ComputeStatistics("min", fastest);
    benchmark::RegisterBenchmark("defaults_recording", defaultsRecording)->ComputeStatistics("min", fastest);
    benchmark::RegisterBenchmark("worst_case_recording", worstCaseRecording)->ComputeStatistics("min", fastest);
    int restCount = static_cast<int>(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    if (benchmark::ReportUnrecognizedArguments(restCount, rest.data())) return 2;
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    printSummary(reporter.nsPerFrame);
    return 0;
}
