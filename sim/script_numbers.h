// Number parsing shared by the script reader, the recording's comments, --sweep and the INI
// reading: decimal integers with an optional sign, and real numbers with "." and an optional
// exponent.
#pragma once

#include <cstdint>
#include <string_view>

namespace corvane::sim {

// False when TEXT is not such a number or does not fit.
bool parseInt32(std::string_view text, int32_t& value);
bool parseReal(std::string_view text, double& value);

}  // namespace corvane::sim
