#include "floor_check.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdio>

#include "core/cab_elements.h"

namespace corvane::bench {

namespace {

// The sweep: up from standstill to just below the Ps brake speed (the creep zone's 15 km/h and
// its 1 km/h tolerance) and down again, every sweepPeriod frames.
constexpr int sweepPeriod = 250;
constexpr float sweepTopKmh = 15.9f;
// Every edgeEvery-th frame takes the next of these exact speeds instead: the Ps warning and the
// EB's supervised speed (10), the speed bar's steps at 7 and 14 km/h (60 steps at 140 km/h),
// the Ps brake speed (16, not above), and the speeds just below and above them.
constexpr int edgeEvery = 5;
const std::array<float, 11> edgeKmh = {0.0f,
                                       10.0f,
                                       std::nextafter(10.0f, 0.0f),
                                       std::nextafter(10.0f, 20.0f),
                                       7.0f,
                                       std::nextafter(7.0f, 0.0f),
                                       14.0f,
                                       std::nextafter(14.0f, 0.0f),
                                       16.0f,
                                       std::nextafter(16.0f, 0.0f),
                                       12.0f};
// The last frame of each arming, by turns: the sweep (-1), just above the Ps brake speed, just
// below and just above the P approach speed of that frame (about 111.761 km/h, a slot's
// approach curve, at the point the jump itself takes the train to), just below and just above
// the P brake speed (its pattern, about 115.560 km/h, and 1 km/h of tolerance), well above.
const std::array<float, 7> lastFrameKmh = {-1.0f, std::nextafter(16.0f, 20.0f), 111.759f, 111.763f, 116.558f, 116.562f,
                                           130.0f};

// The elements the module reads back; every other one is filled before each frame.
bool readByModule(bool panelArray, int element) {
    using E = PanelElement;
    using S = SoundElement;
    if (!panelArray) return element == S::statusWord;
    switch (element) {
        case E::statusFlag52:
        case E::statusFlag53:
        case E::statusFlag54:
        case E::statusFlag57:
        case E::statusFlag58:
        case E::statusFlag59:
        case E::statusFlag70:
        case E::statusFlag71:
        case E::statusLimitTenths:
        case E::sound23Limit61:
        case E::sound23Limit62:
        case E::statusLimit67: return true;
        default: return false;
    }
}

void fill(Host& host, int32_t value) {
    for (int i = 0; i < hostArraySize; ++i) {
        if (!readByModule(true, i)) host.panel[i] = value;
        if (!readByModule(false, i)) host.sound[i] = value ^ i;
    }
}

bool sameCommand(const HandleCommand& a, const HandleCommand& b) {
    return a.brake == b.brake && a.power == b.power && a.reverser == b.reverser && a.auxCommand == b.auxCommand;
}

// The first element in which two arrays differ, or -1.
int firstDifference(const std::array<int32_t, hostArraySize>& a, const std::array<int32_t, hostArraySize>& b) {
    for (int i = 0; i < hostArraySize; ++i) {
        if (a[i] != b[i]) return i;
    }
    return -1;
}

// What differs in the arrays and commands of two hosts, or nothing.
std::string outputDifference(const Host& expected, HandleCommand expectedCommand, const Host& actual,
                             HandleCommand actualCommand) {
    char text[160];
    const int panel = firstDifference(expected.panel, actual.panel);
    if (panel >= 0) {
        std::snprintf(text, sizeof text, "panel %d is %d, not %d", panel, actual.panel[panel], expected.panel[panel]);
        return text;
    }
    const int sound = firstDifference(expected.sound, actual.sound);
    if (sound >= 0) {
        std::snprintf(text, sizeof text, "sound %d is %d, not %d", sound, actual.sound[sound], expected.sound[sound]);
        return text;
    }
    if (!sameCommand(expectedCommand, actualCommand)) return "the command differs";
    return {};
}

std::string decisionDifference(const FloorDecisions& module, const FloorDecisions& kernel) {
    char text[160];
    auto speed = [&text](const char* name, double m, double k) {
        if (std::bit_cast<uint64_t>(m) == std::bit_cast<uint64_t>(k)) return false;
        std::snprintf(text, sizeof text, "%s is %.17g km/h, not %.17g", name, k, m);
        return true;
    };
    auto decision = [&text](const char* name, int32_t m, int32_t k) {
        if (m == k) return false;
        std::snprintf(text, sizeof text, "%s is %d, not %d", name, k, m);
        return true;
    };
    if (speed("the Ps pattern", module.psPatternKmh, kernel.psPatternKmh) ||
        speed("the Ps warning speed", module.psWarnKmh, kernel.psWarnKmh) ||
        speed("the P pattern", module.pPatternKmh, kernel.pPatternKmh) ||
        speed("the P approach speed", module.pApproachKmh, kernel.pApproachKmh) ||
        decision("the Ps warning", module.psApproachWarn, kernel.psApproachWarn) ||
        decision("the Ps brake", module.psBrake, kernel.psBrake) ||
        decision("the P approach", module.pApproachOn, kernel.pApproachOn) ||
        decision("the P brake", module.pBrake, kernel.pBrake) ||
        decision("the EB deadline", module.ebDeadlineMs, kernel.ebDeadlineMs)) {
        return text;
    }
    return {};
}

FloorKernel theFloorKernel;

}  // namespace

float worstCaseSpeedKmh(long frame) {
    const int k = static_cast<int>(frame % framesPerArming);
    if (k == framesPerArming - 1) {
        const float last = lastFrameKmh[static_cast<size_t>(frame / framesPerArming) % lastFrameKmh.size()];
        if (last >= 0.0f) return last;
    }
    if (k % edgeEvery == edgeEvery - 1) return edgeKmh[static_cast<size_t>(k / edgeEvery) % edgeKmh.size()];
    const int phase = k % sweepPeriod;
    const int rise = phase < sweepPeriod / 2 ? phase : sweepPeriod - phase;
    return sweepTopKmh * static_cast<float>(rise) / (sweepPeriod / 2);
}

extern "C" __attribute__((noinline, noipa)) HandleCommand corvane_bench_module_frame(Host* host, float speedKmh) {
    return host->frame(frameStepMs, speedKmh);
}

extern "C" __attribute__((noinline, noipa)) HandleCommand corvane_bench_floor_frame(Host* host, float speedKmh) {
    return host->frame(frameStepMs, speedKmh);
}

FloorKernel& floorKernel() { return theFloorKernel; }

KernelUnderCheck floorKernelUnderCheck() {
    return {[](VehicleStateRecord state, int32_t* panel, int32_t* sound) {
                return theFloorKernel.frame(state, panel, sound);
            },
            [](const FloorScene& scene) { theFloorKernel.start(scene); }, [] { return theFloorKernel.decisions(); },
            [] { return theFloorKernel.leftSteadyFrame(); }};
}

std::string checkKernel(const EntryPoints& module, const EntryPoints& linked, const KernelUnderCheck& kernel,
                        long frames) {
    EntryPoints kernelEntries = linked;
    kernelEntries.Elapse = kernel.elapse;
    Host moduleHost, linkedHost, kernelHost;
    moduleHost.entries = &module;
    linkedHost.entries = &linked;
    for (long frame = 0; frame < frames; ++frame) {
        if (frame % framesPerArming == 0) {
            armWorstCase(moduleHost);
            armWorstCase(linkedHost);
            FloorScene scene;
            const std::string missing = captureFloorScene(scene);
            if (!missing.empty()) return "the armed worst case lacks " + missing;
            kernel.start(scene);
            kernelHost = linkedHost;
            kernelHost.entries = &kernelEntries;
        }
        const int32_t filler = static_cast<int32_t>(0x5a5a0000 + frame);
        for (Host* host : {&moduleHost, &linkedHost, &kernelHost}) fill(*host, filler);
        const float speed = worstCaseSpeedKmh(frame);
        const HandleCommand moduleCommand = corvane_bench_module_frame(&moduleHost, speed);
        const HandleCommand linkedCommand = linkedHost.frame(frameStepMs, speed);
        const HandleCommand kernelCommand = corvane_bench_floor_frame(&kernelHost, speed);

        std::string difference = outputDifference(moduleHost, moduleCommand, linkedHost, linkedCommand);
        if (!difference.empty()) difference = "the linked module's " + difference;
        if (difference.empty() && kernel.leftSteadyFrame() != 0) difference = "the kernel does not cover it";
        if (difference.empty()) difference = outputDifference(moduleHost, moduleCommand, kernelHost, kernelCommand);
        if (difference.empty()) difference = decisionDifference(moduleDecisions(), kernel.decisions());
        if (difference.empty()) continue;
        char where[96];
        std::snprintf(where, sizeof where, "frame %ld (%.9g km/h): ", frame + 1, static_cast<double>(speed));
        return where + difference;
    }
    return {};
}

}  // namespace corvane::bench
