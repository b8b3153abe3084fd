// 32-bit integer arithmetic as the 32-bit platform computes it: sums, differences and products
// wrap as two's complement instead of being undefined, and conversions from double behave like
// the x86 truncating conversion (the most negative integer for NaN and out-of-range values).
#pragma once

#include <cstdint>
#include <type_traits>

#include "core/sse2.h"

namespace corvane {

constexpr int32_t add32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

constexpr int32_t sub32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

constexpr int32_t mul32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

constexpr int32_t neg32(int32_t a) { return sub32(0, a); }

// The absolute value; the most negative integer, which has none, gives the largest integer.
constexpr int32_t abs32(int32_t a) {
    if (a == INT32_MIN) return INT32_MAX;
    return a < 0 ? -a : a;
}

// Truncation toward zero; NaN and values outside the 32-bit range give INT32_MIN.
constexpr int32_t toInt32(double v) {
#ifdef CORVANE_HAS_SSE2
    // The processor's truncating conversion gives exactly this, INT32_MIN included, in one
    // instruction; the comparisons below cost four more on every bar of every frame.
    if (!std::is_constant_evaluated()) return _mm_cvttsd_si32(_mm_set_sd(v));
#endif
    if (!(v > -2147483649.0 && v < 2147483648.0)) return INT32_MIN;
    return static_cast<int32_t>(v);
}

}  // namespace corvane
