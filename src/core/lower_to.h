// The running minimum of the governing speeds and squares.
#pragma once

namespace corvane {

// LOWEST becomes VALUE when VALUE is lower. A NaN never lowers it, and a NaN LOWEST stays.
inline void lowerTo(double& lowest, double value) {
    if (value < lowest) lowest = value;
}

}  // namespace corvane
