// The 32-bit arithmetic of core/arith.h: the truncating conversion from double, which the frame
// does with the processor's own instruction, against the same rule worked out by comparisons.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "core/arith.h"

namespace corvane {
namespace {

// Truncation toward zero; NaN and values outside the 32-bit range give INT32_MIN.
int32_t truncatedByComparison(double v) {
    if (!(v > -2147483649.0 && v < 2147483648.0)) return INT32_MIN;
    return static_cast<int32_t>(v);
}

TEST(Arith, ToInt32AtTheEdgesOfItsRange) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double values[] = {
        0.0, -0.0, 0.5, -0.5, 1.5, -1.5, 2.5, -2.5, 0.9999999999999999, -0.9999999999999999,
        std::numeric_limits<double>::denorm_min(), -std::numeric_limits<double>::denorm_min(),
        // The top of the range and above.
        2147483646.5, 2147483647.0, 2147483647.5, 2147483647.9999998, 2147483648.0, 2147483648.5, 4294967296.0,
        // The bottom: down to -2147483648.99... truncates to INT32_MIN, below it gives INT32_MIN too.
        -2147483647.5, -2147483648.0, -2147483648.5, -2147483648.9999998, -2147483649.0, -2147483649.5, -4294967296.0,
        1e300, -1e300, inf, -inf, std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN(),
        // Bars as they occur: 60 x 87.3 km/h / 140.
        60.0 * 87.3 / 140.0, 60.0 * 140.0 / 140.0};
    for (double v : values) EXPECT_EQ(toInt32(v), truncatedByComparison(v)) << v;
    // Every step of a bar over the speeds a train reaches, and beyond.
    for (double kmh = -400.0; kmh <= 400.0; kmh += 0.0625) {
        const double bar = 60.0 * kmh / 140.0;
        ASSERT_EQ(toInt32(bar), truncatedByComparison(bar)) << kmh;
    }
}

}  // namespace
}  // namespace corvane
