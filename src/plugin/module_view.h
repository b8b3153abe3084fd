// The read-only view of the module's decisions that corvane-sim reads after each call: the
// very records the frame, the beacons and the keys work on, by address. Nothing is copied or
// computed for it, so the frame costs what it costs without a reader. Reached through
// CorvaneSimHooks (plugin/sim_hooks.h), never from the 32-bit Windows DLL.
#pragma once

#include <cstdint>

namespace corvane {

struct Basics;
struct DriverControls;
struct StatusFlags;
struct PsState;
struct PState;
struct SnState;
struct EbState;
struct CabState;

struct ModuleView {
    std::uint32_t size;    // sizeof(ModuleView)
    std::uint32_t layout;  // moduleViewLayout() of the module (module_view_layout.h): a reader compares it with its own
    const Basics* basics;  // time, odometer, pair windows, enabling values, line maximum, margin
    const DriverControls* controls;
    const StatusFlags* statusFlags;
    const PsState* ps;
    const PState* p;
    const SnState* sn;
    const EbState* eb;
    const CabState* cab;
};

}  // namespace corvane
