// The sixteen exported entry points, as a host sees them (defined in src/exports.cpp, which
// the fuzzers link in directly).
#pragma once

#include <cstdint>

#include "core/records.h"

extern "C" {
void Load() noexcept;
void Dispose() noexcept;
int32_t GetPluginVersion() noexcept;
void SetVehicleSpec(corvane::VehicleSpecRecord spec) noexcept;
void Initialize(int32_t) noexcept;
corvane::HandleCommand Elapse(corvane::VehicleStateRecord state, int32_t* panel, int32_t* sound) noexcept;
void SetPower(int32_t notch) noexcept;
void SetBrake(int32_t notch) noexcept;
void SetReverser(int32_t position) noexcept;
void KeyDown(int32_t key) noexcept;
void KeyUp(int32_t key) noexcept;
void HornBlow(int32_t) noexcept;
void DoorOpen() noexcept;
void DoorClose() noexcept;
void SetSignal(int32_t) noexcept;
void SetBeaconData(corvane::BeaconRecord beacon) noexcept;
}
