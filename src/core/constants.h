// Quantities more than one part of the module uses, each with its unit and the reason for its
// value. A quantity only one file uses is named there.
#pragma once

#include <cstdint>

namespace corvane {

// The longest the driver may go without showing activity (a handle, the horn or key 2) before
// the EB vigilance alarm sounds. In milliseconds.
constexpr int32_t ebActivityIntervalMs = 60000;

// How far below a pattern speed its warning (or approach) speed lies, giving the driver a
// margin to brake before the pattern itself is reached. In km/h.
constexpr int32_t warnBelowPatternKmh = 5;

}  // namespace corvane
