// The cost of one frame, measured through the module's exported Elapse as the host calls it:
//   defaults_standing: the module with its built-in settings (Ps only), train standing;
//   worst_case_moving: every system on, every Ps and P target and slot set, the speed
//                      changing every frame across every decision (floor_check.h);
//   floor_kernel: the least work found that gives the worst case's results (floor_kernel.h),
//                 called the same way, on the same frames;
//   bare_call: a function with Elapse's signature that only returns the command: the call;
//   defaults_recording, worst_case_recording: the first two with the flight recorder on
//          (Record=1). Its writer thread empties the ring every 10 ms, far slower than frames
//          follow each other here, so these cases pause (untimed) every recordingBatch frames
//          to let it: the frames measured record, rather than drop into a full ring.
// Before any figure, the floor kernel runs beside the worst-case module through
// checkedArmings armings of framesPerArming frames (checkKernel, floor_check.h): every frame's
// panel and sound arrays and command, and its governing speeds and decisions, must be equal; a
// difference stops the benchmark. After the runs it prints ns per frame and the ratio of the
// worst case to the floor kernel, both from this one run.
//
//   corvane-bench [--module PATH] [benchmark options]
//   corvane-bench [--module PATH] --count-frames N
//                 [--case worst|floor|defaults|call|worst-recording|defaults-recording]
// The second form runs N frames of one case without timing them, for instruction counting
// under callgrind (tools/callgrind-frame.sh): only the case's frame function is counted
// (corvane_bench_module_frame, or corvane_bench_floor_frame for the floor). The worst case and
// the floor run side by side there, every frame compared, whichever of the two is counted.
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

#include "floor_check.h"
#include "floor_kernel.h"
#include "module_host.h"

using corvane::HandleCommand;
using corvane::hostArraySize;
using corvane::VehicleStateRecord;
using namespace corvane::bench;

namespace {

// Armings the floor kernel is checked through before the timed runs.
constexpr int checkedArmings = 16;
// Frames between two pauses of a recording case, and the pause: well within the ring's 8192
// records, and longer than the writer's 10 ms sleep.
constexpr int recordingBatch = 4096;
constexpr useconds_t recordingPauseUs = 25000;

HandleCommand bareCallCommand{0, 0, 1, 0};

extern "C" __attribute__((noinline)) HandleCommand bareCall(VehicleStateRecord, int32_t*, int32_t*) {
    return bareCallCommand;
}

// One case: where its Elapse comes from, how a run starts, and whether it moves.
struct Case {
    Host host;
    void (*arm)(Host&) = nullptr;
    bool moving = false;     // the worst case's speeds (floor_check.h), armed every framesPerArming frames
    bool recording = false;  // pause every recordingBatch frames for the writer
};

void standStill(Host& host) { startRun(host); }

std::string modulePath = CORVANE_MODULE_PATH;
std::unique_ptr<ModuleCopy> defaultsModule;
std::unique_ptr<ModuleCopy> everySystemModule;
std::unique_ptr<ModuleCopy> defaultsRecordingModule;
std::unique_ptr<ModuleCopy> everySystemRecordingModule;
std::unique_ptr<ModuleCopy> linkedModule;
EntryPoints floorEntries{};
EntryPoints bareCallEntries{};
Case defaultsCase;
Case worstCase;
Case floorCase;
Case bareCallCase;
Case defaultsRecordingCase;
Case worstRecordingCase;

// The floor's arming: the module linked into the benchmark, loaded with the worst case's INI
// file, gets the calls that arm the worst case, and the kernel takes the scene from it. The
// kernel then starts from the arrays as those calls left them.
void armFloor(Host& host) {
    host.entries = &linkedModule->entries();
    armWorstCase(host);
    host.entries = &floorEntries;
    FloorScene scene;
    const std::string missing = captureFloorScene(scene);
    if (!missing.empty()) {
        std::fprintf(stderr, "corvane-bench: the armed worst case lacks %s\n", missing.c_str());
        std::exit(1);
    }
    floorKernel().start(scene);
}

bool prepare() {
    using corvane::sim::nativeLoader;
    defaultsModule = std::make_unique<ModuleCopy>(nativeLoader, modulePath, "");
    everySystemModule = std::make_unique<ModuleCopy>(nativeLoader, modulePath, everySystemIni);
    defaultsRecordingModule = std::make_unique<ModuleCopy>(nativeLoader, modulePath, "[DATA]\nRecord=1\n");
    everySystemRecordingModule =
        std::make_unique<ModuleCopy>(nativeLoader, modulePath, std::string(everySystemIni) + "Record=1\n");
    linkedModule = std::make_unique<ModuleCopy>(corvane::sim::linkedLoader, modulePath, everySystemIni);
    for (const ModuleCopy* m : {defaultsModule.get(), everySystemModule.get(), defaultsRecordingModule.get(),
                                everySystemRecordingModule.get(), linkedModule.get()}) {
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
    worstCase.moving = true;
    floorEntries = linkedModule->entries();
    floorEntries.Elapse = floorKernelUnderCheck().elapse;
    floorCase.host.entries = &floorEntries;
    floorCase.arm = armFloor;
    floorCase.moving = true;
    // The bare call drives the defaults module for set-up; only its Elapse is replaced.
    bareCallEntries = defaultsModule->entries();
    bareCallEntries.Elapse = bareCall;
    bareCallCase.host.entries = &bareCallEntries;
    bareCallCase.arm = standStill;
    defaultsRecordingCase = defaultsCase;
    defaultsRecordingCase.host.entries = &defaultsRecordingModule->entries();
    defaultsRecordingCase.recording = true;
    worstRecordingCase = worstCase;
    worstRecordingCase.host.entries = &everySystemRecordingModule->entries();
    worstRecordingCase.recording = true;
    return true;
}

// The worst case and the floor kernel side by side (floor_check.h).
bool runSideBySide(long frames) {
    const std::string difference =
        checkKernel(everySystemModule->entries(), linkedModule->entries(), floorKernelUnderCheck(), frames);
    if (difference.empty()) return true;
    std::fprintf(stderr, "corvane-bench: the floor kernel differs from the module in %s\n", difference.c_str());
    return false;
}

// The worst case's speeds of one arming after another, as a table the measured loop reads.
std::vector<float> movingSpeeds() {
    std::vector<float> speeds(size_t{checkedArmings} * framesPerArming);
    for (size_t k = 0; k < speeds.size(); ++k) speeds[k] = worstCaseSpeedKmh(static_cast<long>(k));
    return speeds;
}

// The measured loop, shared by every case: one host frame per iteration. A moving case is
// armed again outside the timing every framesPerArming frames.
void runFrames(benchmark::State& state, Case& c) {
    static const std::vector<float> speeds = movingSpeeds();
    c.arm(c.host);
    // The floors are called through an opaque pointer too: read back through a volatile, the
    // compiler cannot see which function it is.
    HandleCommand (*volatile opaque)(VehicleStateRecord, int32_t*, int32_t*) = c.host.entries->Elapse;
    HandleCommand (*const elapse)(VehicleStateRecord, int32_t*, int32_t*) = opaque;
    VehicleStateRecord record{};
    size_t frame = 0;
    int untilPause = recordingBatch;
    for (auto _ : state) {
        if (c.recording && --untilPause == 0) {
            state.PauseTiming();
            usleep(recordingPauseUs);
            state.ResumeTiming();
            untilPause = recordingBatch;
        }
        if (frame % framesPerArming == 0 && frame != 0 && c.moving) {
            state.PauseTiming();
            c.arm(c.host);
            state.ResumeTiming();
        }
        if (frame == speeds.size()) frame = 0;
        record.speed = c.moving ? speeds[frame] : 0.0f;
        ++frame;
        c.host.nowMs += frameStepMs;
        record.time = c.host.nowMs;
        HandleCommand command = elapse(record, c.host.panel.data(), c.host.sound.data());
        benchmark::DoNotOptimize(command);
    }
    state.SetItemsProcessed(state.iterations());
}

void defaultsStanding(benchmark::State& state) { runFrames(state, defaultsCase); }
void worstCaseMoving(benchmark::State& state) { runFrames(state, worstCase); }
void floorKernelFrames(benchmark::State& state) { runFrames(state, floorCase); }
void bareCallFrames(benchmark::State& state) { runFrames(state, bareCallCase); }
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
    std::printf("\nns per frame:\n");
    for (const char* name : {"defaults_standing", "worst_case_moving", "floor_kernel", "bare_call",
                             "defaults_recording", "worst_case_recording"}) {
        auto it = ns.find(name);
        if (it != ns.end()) std::printf("  %-18s %9.1f ns\n", name, it->second);
    }
    auto worst = ns.find("worst_case_moving");
    auto floor = ns.find("floor_kernel");
    if (worst == ns.end() || floor == ns.end() || floor->second <= 0.0) return;
    std::printf("worst case / floor kernel: %.2f\n", worst->second / floor->second);
}

// Instruction counting: N frames of one case, armed as in the benchmark.
int countFrames(Case& c, long frames) {
    for (long k = 0; k < frames; ++k) {
        if (k % framesPerArming == 0 && (k == 0 || c.moving)) c.arm(c.host);
        if (c.recording && k % recordingBatch == recordingBatch - 1) usleep(recordingPauseUs);
        HandleCommand command = corvane_bench_module_frame(&c.host, c.moving ? worstCaseSpeedKmh(k) : 0.0f);
        benchmark::DoNotOptimize(command);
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
        // Callgrind reads the counted lines from the copies' debug information at the end.
        for (ModuleCopy* m : {defaultsModule.get(), everySystemModule.get(), defaultsRecordingModule.get(),
                              everySystemRecordingModule.get()}) {
            m->stayLoaded();
        }
        if (countedCase == "worst" || countedCase == "floor") return runSideBySide(countedFrames) ? 0 : 1;
        if (countedCase == "defaults") return countFrames(defaultsCase, countedFrames);
        if (countedCase == "call") return countFrames(bareCallCase, countedFrames);
        if (countedCase == "worst-recording") return countFrames(worstRecordingCase, countedFrames);
        if (countedCase == "defaults-recording") return countFrames(defaultsRecordingCase, countedFrames);
        std::fprintf(stderr,
                     "corvane-bench: unknown case %s (worst, floor, defaults, call, worst-recording or "
                     "defaults-recording)\n",
                     countedCase.c_str());
        return 2;
    }

    if (!runSideBySide(long{checkedArmings} * framesPerArming)) return 1;
    std::printf(
        "floor kernel: the module's panel, sounds, command, governing speeds and decisions in all %d frames "
        "checked\n",
        checkedArmings * framesPerArming);

    // On a shared machine the fastest repetition is the steadiest figure; it is shown beside
    // the mean and the median when --benchmark_repetitions is given.
    auto fastest = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };
    benchmark::RegisterBenchmark("defaults_standing", defaultsStanding)->ComputeStatistics("min", fastest);
    benchmark::RegisterBenchmark("worst_case_moving", worstCaseMoving)->ComputeStatistics("min", fastest);
    benchmark::RegisterBenchmark("floor_kernel", floorKernelFrames)->ComputeStatistics("min", fastest);
    benchmark::RegisterBenchmark("bare_call", bareCallFrames)->ComputeStatistics("min", fastest);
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
