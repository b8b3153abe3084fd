// The sixteen entry points the host calls, declared once. The module defines them
// (src/exports.cpp); every host of the module in this tree (corvane-sim, the fuzzers, the
// 32-bit cross-check host, the benchmark) calls them or looks them up through this list.
#pragma once

#include <cstdint>

#include "core/records.h"

#if defined(_WIN32)
#define CORVANE_EXPORT extern "C"  // exported by name through Corvane.def
#else
#define CORVANE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// X(name, result, parameters) for each entry point, in the order of their ordinals (by name).
// clang-format off
#define CORVANE_ENTRY_POINTS(X)                                                                            \
    X(Dispose, void, ())                                                                                   \
    X(DoorClose, void, ())                                                                                 \
    X(DoorOpen, void, ())                                                                                  \
    X(Elapse, corvane::HandleCommand, (corvane::VehicleStateRecord state, int32_t* panel, int32_t* sound)) \
    X(GetPluginVersion, int32_t, ())                                                                       \
    X(HornBlow, void, (int32_t))                                                                           \
    X(Initialize, void, (int32_t))                                                                         \
    X(KeyDown, void, (int32_t key))                                                                        \
    X(KeyUp, void, (int32_t key))                                                                          \
    X(Load, void, ())                                                                                      \
    X(SetBeaconData, void, (corvane::BeaconRecord beacon))                                                 \
    X(SetBrake, void, (int32_t notch))                                                                     \
    X(SetPower, void, (int32_t notch))                                                                     \
    X(SetReverser, void, (int32_t position))                                                               \
    X(SetSignal, void, (int32_t))                                                                          \
    X(SetVehicleSpec, void, (corvane::VehicleSpecRecord spec))
// clang-format on

// The module's definitions, and the functions a host calls when the module is linked in.
#define CORVANE_DECLARE_ENTRY_POINT(name, result, parameters) \
    CORVANE_EXPORT result CORVANE_CALL name parameters noexcept;
CORVANE_ENTRY_POINTS(CORVANE_DECLARE_ENTRY_POINT)
#undef CORVANE_DECLARE_ENTRY_POINT

namespace corvane {

// The type of a pointer to each entry point, as a host holds it: entry::Elapse, entry::Load, ...
namespace entry {
#define CORVANE_POINTER_TYPE(name, result, parameters) using name = result(CORVANE_CALL*) parameters;
CORVANE_ENTRY_POINTS(CORVANE_POINTER_TYPE)
#undef CORVANE_POINTER_TYPE
}  // namespace entry

// A host's table of the entry points, one typed pointer each; null until looked up.
struct EntryPointTable {
#define CORVANE_TABLE_SLOT(name, result, parameters) entry::name name = nullptr;
    CORVANE_ENTRY_POINTS(CORVANE_TABLE_SLOT)
#undef CORVANE_TABLE_SLOT
};

// Fills TABLE in the order of the ordinals, asking FIND (a name -> the untyped address of that
// export, or null) for each entry point. The name of the first one missing, or null when every
// one was found.
template <typename Find>
const char* lookUpEntryPoints(EntryPointTable& table, Find find) {
#define CORVANE_LOOK_UP(name, result, parameters)            \
    table.name = reinterpret_cast<entry::name>(find(#name)); \
    if (table.name == nullptr) return #name;
    CORVANE_ENTRY_POINTS(CORVANE_LOOK_UP)
#undef CORVANE_LOOK_UP
    return nullptr;
}

}  // namespace corvane
