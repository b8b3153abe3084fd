// The frames every measurement of the worst case drives, and the check that holds the floor
// kernel to the module on them.
//
// The speed changes every frame: a sweep from standstill to just below the Ps brake speed and
// back, crossing the Ps warning speed, the EB's supervised speed and the speed bar's steps,
// with the exact speeds at those edges among them; the last frame of each arming jumps by
// turns to a speed that brakes Ps only, or also lights the P approach lamp, or also brakes P.
// The train is armed again after it (a brake holds until a reset at standstill).
//
// The check runs the module (a copy loaded by the platform's loader), the module linked into
// the benchmark (whose state it reads) and a kernel side by side. Before every frame it fills
// every panel and sound element the module does not read with the same value that changes
// from frame to frame, so an element the kernel does not write shows. After every frame it
// compares the kernel's panel and sound arrays and command with the module's, and its
// governing speeds and decisions with the linked module's state, bit for bit.
#pragma once

#include <string>

#include "floor_kernel.h"
#include "module_host.h"

namespace corvane::bench {

// 60 frames per second, as the host renders.
constexpr int32_t frameStepMs = 16;
// Frames between two armings of the worst case: the train covers less than armedRunM metres
// in them, so every target stays ahead of it.
constexpr int framesPerArming = 1024;

// The speed of frame FRAME (from 0) of a run armed every framesPerArming frames.
float worstCaseSpeedKmh(long frame);

// One frame of a host at SPEEDKMH, frameStepMs after its last: one function for each side, so
// that callgrind counts either while both run (--toggle-collect).
extern "C" HandleCommand corvane_bench_module_frame(Host* host, float speedKmh);
extern "C" HandleCommand corvane_bench_floor_frame(Host* host, float speedKmh);

// A kernel as the check drives it: its Elapse as the host calls it, and what it kept.
struct KernelUnderCheck {
    HandleCommand (*elapse)(VehicleStateRecord, int32_t*, int32_t*);
    void (*start)(const FloorScene&);
    FloorDecisions (*decisions)();
    long (*leftSteadyFrame)();  // the first frame it does not cover, or 0
};

// The floor kernel of the benchmark, as a KernelUnderCheck.
FloorKernel& floorKernel();
KernelUnderCheck floorKernelUnderCheck();

// FRAMES frames of the worst case on MODULE (loaded by the platform's loader), LINKED (loaded
// by the linked loader, with the worst case's INI file) and KERNEL side by side. Empty when
// every frame agrees, else the first difference.
std::string checkKernel(const EntryPoints& module, const EntryPoints& linked, const KernelUnderCheck& kernel,
                        long frames);

}  // namespace corvane::bench
